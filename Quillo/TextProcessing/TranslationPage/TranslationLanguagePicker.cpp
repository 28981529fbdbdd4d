/*
 * Builds a popover with a search field over a two-page stack: a text for no match and a scrolling
 * list with one row per language. The rows are made once; typing runs filter(), which hides and
 * shows them and picks the page. A change of interface language runs localize(), which renews the
 * texts and then filters again, since the localized names have changed. A click on a row emits the
 * choice and closes the popover, which deletes itself.
 */
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "TextProcessing/TranslationPage/TranslationLanguageButton.h"
#include "TextProcessing/TranslationPage/TranslationLanguageFilter.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/SearchFieldToRows.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

TranslationLanguagePicker::TranslationLanguagePicker(
    TranslationTargetLanguage selected, bool isEnabled, QWidget *parent)
    : PopoverSurface(parent), search(new QLineEdit(this)), body(new QStackedWidget(this))
{
    setObjectName(u"translation.language-picker"_s);
    // Closing deletes the picker, so whoever keeps a pointer to it needs a guarded one, such as
    // the QPointer in TranslationView.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(420, 480);

    auto *column = new QVBoxLayout(this);
    // Inside the outline; the list ends above the rounded corners.
    column->setContentsMargins(1, 1, 1, cornerRadius);
    column->setSpacing(0);
    search->setObjectName(u"translation.language-search"_s);
    search->setFont(MainPageTypography::regular14());
    auto *searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(12, 12, 12, 12);
    searchBox->addWidget(search);
    column->addLayout(searchBox);
    column->addWidget(makeDivider(Qt::Horizontal, this));
    column->addWidget(body, 1);

    empty = makePageText(QString(), MainPageTypography::regular13(), true, body);
    empty->setObjectName(u"translation.language-empty"_s);
    empty->setAlignment(Qt::AlignCenter);
    // Added first, so this text is page 0 and the list below is page 1; filter() switches by these
    // numbers.
    body->addWidget(empty);

    auto *scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setBackgroundRole(QPalette::Base);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *list = new QWidget(scroll);
    auto *rowStack = new QVBoxLayout(list);
    rowStack->setContentsMargins(0, 4, 0, 4);
    rowStack->setSpacing(0);
    // A row for every language, in table order. Filtering changes only their visibility, so the
    // order holds for any query.
    for (const auto &entry : RawValues<TranslationTargetLanguage>::table) {
        const TranslationTargetLanguage language = entry.first;
        auto *row = new TranslationLanguageButton(
            language, TranslationLanguageButton::Look::row, language == selected, list);
        row->setObjectName(u"translation.language."_s + rawValue(language));
        // The choice is emitted before close(), which sets off the deletion of the picker. The
        // language is captured by value because the loop variable is gone by the time of a click.
        connect(row, &QAbstractButton::clicked, this, [this, language] {
            Q_EMIT languageChosen(language);
            close();
        });
        rowStack->addWidget(row);
        rows.append(row);
    }
    rowStack->addStretch();
    scroll->setWidget(list);
    body->addWidget(scroll);
    // Tab goes from the search field straight to the rows; the area scrolls to the focused one.
    FocusedControlInView::keep(*scroll);
    SearchFieldToRows::install(*search, *list);

    // Both calls need the finished rows, and localize() ends in filter(), which needs both pages
    // of the stack.
    setLanguagesEnabled(isEnabled);
    localize();
    connect(search, &QLineEdit::textChanged, this, &TranslationLanguagePicker::filter);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &TranslationLanguagePicker::localize);
    new AppFocusScope(this);
    search->setFocus();
}

void TranslationLanguagePicker::setLanguagesEnabled(bool enabled)
{
    parkedFocus.setEnabled({rows.cbegin(), rows.cend()}, enabled);
}

void TranslationLanguagePicker::setChosen(TranslationTargetLanguage chosen)
{
    // The mark is set or cleared on every row, hidden ones included, so the former choice loses it
    // and a later query shows the right one.
    for (TranslationLanguageButton *row : std::as_const(rows))
        row->setChosen(row->language() == chosen);
}

void TranslationLanguagePicker::localize()
{
    // The list keeps a row's focus while a dictation disables the rows: screen readers name it.
    setAccessibleName(L10n::string(u"translation.target"));
    search->setPlaceholderText(L10n::string(u"translation.search.placeholder"));
    search->setAccessibleName(search->placeholderText());
    empty->setText(L10n::string(u"translation.search.empty"));
    for (TranslationLanguageButton *row : std::as_const(rows))
        row->setLanguage(row->language());
    // The names searched are those of the language in force.
    filter();
}

void TranslationLanguagePicker::filter()
{
    // The query is read from the field, not taken from the signal, so that localize() can call
    // this too with whatever has been typed.
    const QList<TranslationTargetLanguage> shown
        = filteredLanguages(search->text(), QLocale::languageToCode(QLocale::system().language()));
    for (TranslationLanguageButton *row : std::as_const(rows))
        row->setVisible(shown.contains(row->language()));
    // Page 0 is the text for no match, page 1 the list.
    body->setCurrentIndex(shown.isEmpty() ? 0 : 1);
}

} // namespace Quillo
