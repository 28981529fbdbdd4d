#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/SettingsWindow/InterfaceLanguageFilter.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/ScrollAreaFollowsContent.h"
#include "Views/PageBlocks/SearchFieldToRows.h"
#include "Views/PageBlocks/SymbolView.h"
#include "Views/WindowScope/AppFocusScope.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The platform's standard green, of the checkmark.
const QColor standardGreen(52, 199, 89);

} // namespace

// One language: a checkmark kept in place for every row, the native name with the name in the
// interface language under it where that differs, and the code at the trailing edge.
class InterfaceLanguagePickerRow final : public QAbstractButton
{
public:
    InterfaceLanguagePickerRow(InterfaceLanguage language, bool selected, QWidget *parent)
        : QAbstractButton(parent), language(language)
    {
        setObjectName(u"settings.interface-language."_s + rawValue(language));
        setCursor(Qt::PointingHandCursor);
        // Screen readers tell the chosen language by its checked state.
        setCheckable(true);
        setChecked(selected);

        check = new SymbolView(
            u"checkmark"_s, MainPageTypography::systemFont(12, QFont::DemiBold), this);
        check->setFixedWidth(14);
        setMainPageForeground(*check, standardGreen);
        QSizePolicy keepsItsPlace = check->sizePolicy();
        keepsItsPlace.setRetainSizeWhenHidden(true);
        check->setSizePolicy(keepsItsPlace);
        check->setVisible(selected);

        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        nativeLabel = label(MainPageTypography::regular14(), false);
        names->addWidget(nativeLabel);
        localizedLabel = label(MainPageTypography::regular13(), true);
        names->addWidget(localizedLabel);

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(12);
        row->addWidget(check);
        row->addLayout(names, 1);
        if (language != InterfaceLanguage::system) {
            QFont mono = MainPageTypography::semibold11();
            mono.setFamily(u"monospace"_s);
            mono.setStyleHint(QFont::Monospace);
            QLabel *code = label(mono, true);
            code->setText(rawValue(language).toUpper());
            row->addWidget(code);
        }
        localize();
    }

    // The checkmark and the checked state that screen readers read.
    void setSelected(bool selected)
    {
        check->setVisible(selected);
        setChecked(selected);
    }

    // At least 48 high, and as high as its names need in their script (a fixed minimum would
    // squeeze taller scripts into 48 in a list shorter than its rows).
    QSize minimumSizeHint() const override
    {
        return QAbstractButton::minimumSizeHint().expandedTo({0, 48});
    }

    // The names in the interface language in force.
    void localize()
    {
        const QString native = nativeName(language);
        setAccessibleName(native);
        nativeLabel->setText(native);
        const QString localized = localizedName(language);
        localizedLabel->setText(localized);
        localizedLabel->setHidden(language == InterfaceLanguage::system || localized == native);
    }

protected:
    // A press chooses the language: the row's checked state follows the choice, not the press.
    void nextCheckState() override { }

    // Nothing but the focus ring after the Tab key: the row is its texts and checkmark.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        SidebarFocusAppearance::draw(painter, *this);
    }

private:
    QLabel *label(const QFont &font, bool secondary)
    {
        auto *label = new QLabel(this);
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        keepTextOnLeadingSide(*label, Qt::AlignVCenter);
        if (secondary)
            label->setForegroundRole(QPalette::PlaceholderText);
        return label;
    }

    InterfaceLanguage language;
    SymbolView *check;
    QLabel *nativeLabel;
    QLabel *localizedLabel;
};

InterfaceLanguagePicker::InterfaceLanguagePicker(InterfaceLanguage selected, QWidget *parent)
    : PopoverSurface(parent)
    , search(new QLineEdit(this))
    , list(new QScrollArea(this))
    , noMatch(new QLabel(this))
{
    setObjectName(u"settings.interface-language.picker-content"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(420, 480);
    new AppFocusScope(this);

    search->setObjectName(u"settings.interface-language.search"_s);
    search->setClearButtonEnabled(true);
    noMatch->setObjectName(u"settings.interface-language.no-match"_s);
    noMatch->setFont(MainPageTypography::regular13());
    noMatch->setForegroundRole(QPalette::PlaceholderText);
    noMatch->setAlignment(Qt::AlignCenter);

    auto *rowsWidget = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rowsWidget);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (const auto &entry : RawValues<InterfaceLanguage>::table) {
        auto *row
            = new InterfaceLanguagePickerRow(entry.first, entry.first == selected, rowsWidget);
        connect(row, &QAbstractButton::clicked, this,
            [this, language = entry.first] { Q_EMIT languageChosen(language); });
        rowsLayout->addWidget(row);
        rows[entry.first] = row;
    }
    rowsLayout->addStretch();
    list->setWidget(rowsWidget);
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setBackgroundRole(QPalette::Base);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from the search field straight to the rows; the area scrolls to the focused one.
    FocusedControlInView::keep(*list);
    ScrollAreaFollowsContent::keep(*list);
    SearchFieldToRows::install(*search, *rowsWidget);

    auto *searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(12, 12, 12, 12);
    searchBox->addWidget(search);
    auto *layout = new QVBoxLayout(this);
    // Inside the outline; the list ends above the rounded corners.
    layout->setContentsMargins(1, 1, 1, cornerRadius);
    layout->setSpacing(0);
    layout->addLayout(searchBox);
    layout->addWidget(makeDivider(Qt::Horizontal, this));
    layout->addWidget(list, 1);
    layout->addWidget(noMatch, 1);

    connect(search, &QLineEdit::textChanged, this, &InterfaceLanguagePicker::filter);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &InterfaceLanguagePicker::localize);
    localize();
    search->setFocus();
}

void InterfaceLanguagePicker::localize()
{
    search->setPlaceholderText(L10n::string(u"translation.search.placeholder"));
    search->setAccessibleName(search->placeholderText());
    noMatch->setText(L10n::string(u"translation.search.empty"));
    for (const auto &[language, row] : rows)
        row->localize();
    // The names searched are those of the language in force.
    filter();
}

void InterfaceLanguagePicker::setSelected(InterfaceLanguage selected)
{
    for (const auto &[language, row] : rows)
        row->setSelected(language == selected);
}

QList<InterfaceLanguage> InterfaceLanguagePicker::listedLanguages() const
{
    QList<InterfaceLanguage> listed;
    for (const auto &[language, row] : rows) {
        if (!row->isHidden())
            listed.append(language);
    }
    return listed;
}

void InterfaceLanguagePicker::filter()
{
    const QList<InterfaceLanguage> languages = filteredInterfaceLanguages(search->text());
    for (const auto &[language, row] : rows)
        row->setHidden(!languages.contains(language));
    list->setHidden(languages.isEmpty());
    noMatch->setHidden(!languages.isEmpty());
}

} // namespace Quillo
