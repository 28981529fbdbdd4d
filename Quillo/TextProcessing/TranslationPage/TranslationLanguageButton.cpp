/*
 * Shows a target language as one wide button and rebuilds its name lines whenever the language
 * changes. The constructor lays out the lasting parts and calls setLanguage at the end, because
 * that needs the names layout and the code label to exist. The look decides the rest: a row gets a
 * check mark that follows setChosen, a field gets a chevron and a permanent outline. The children
 * let the mouse through, so the button itself handles hover and clicks.
 */
#include "TextProcessing/TranslationPage/TranslationLanguageButton.h"

#include "TextProcessing/TranslationPage/TranslationLanguageNames.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/SymbolView.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QFont codeFont()
{
    QFont font = MainPageTypography::semibold11();
    font.setFamily(u"DejaVu Sans Mono"_s);
    // Lets Qt fall back to another monospaced family where this one is not installed.
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

TranslationLanguageButton::TranslationLanguageButton(
    TranslationTargetLanguage language, Look look, bool chosen, QWidget *parent)
    : QAbstractButton(parent), m_language(language), look(look)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    if (look == Look::row) {
        // Screen readers tell the chosen language by its checked state.
        setCheckable(true);
        check = new SymbolView(
            u"checkmark"_s, MainPageTypography::systemFont(12, QFont::DemiBold), this);
        check->setFixedWidth(14);
        row->addWidget(check);
        // Must follow both setCheckable and the creation of the mark: QAbstractButton ignores
        // setChecked while it is not checkable, and setChosen returns early without a mark.
        setChosen(chosen);
    }

    names = new QVBoxLayout;
    names->setSpacing(look == Look::field ? 3 : 2);
    row->addLayout(names, 1);
    code = makePageText(QString(), codeFont(), true, this);
    code->setWordWrap(false);
    row->addWidget(code);
    if (look == Look::field) {
        auto *chevron = new SymbolView(u"chevron.up.chevron.down"_s,
            MainPageTypography::systemFont(11, QFont::DemiBold), this);
        chevron->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(chevron);
    }
    setLanguage(language);
}

void TranslationLanguageButton::setChosen(bool chosen)
{
    if (!check)
        return;
    setChecked(chosen);
    // Hiding the mark instead would free its 14 pixels and the 12 of spacing, so the names would
    // shift by 26 between rows.
    setMainPageForeground(*check, chosen ? brandGreen() : Qt::transparent);
}

void TranslationLanguageButton::nextCheckState()
{
    // A press chooses the language: a row's checked state follows the choice, not the press.
}

void TranslationLanguageButton::setLanguage(TranslationTargetLanguage language)
{
    m_language = language;
    setAccessibleName(displayName(language));
    code->setText(rawValue(language).toUpper());
    // The lines are made anew: whether there is a second one, and its side, go with the language.
    while (QLayoutItem *item = names->takeAt(0)) {
        // Deleting a layout item does not delete its widget; the old label is still a child of the
        // button and has to be retired separately.
        if (QWidget *line = item->widget())
            retireWidget(*line);
        delete item;
    }
    const TranslationLanguageNames shown = TranslationLanguageNames::of(language);
    QLabel *localized = makePageText(shown.localized, MainPageTypography::regular14(), false, this);
    keepTextOnLeadingSide(*localized, Qt::AlignVCenter);
    names->addWidget(localized);
    if (shown.native) {
        auto *native = makePageText(*shown.native, MainPageTypography::regular13(), true, this);
        native->setObjectName(u"translation.native-name"_s);
        if (shown.nativeTrailing)
            native->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        else
            keepTextOnLeadingSide(*native, Qt::AlignVCenter);
        names->addWidget(native);
    }
    // Repeated on each change because the new name labels do not carry the attribute yet.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TranslationLanguageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    // Half a pixel inward puts the outline on whole pixels: at a height of 48 it runs from 0.5 to
    // 47.5 and fills the first and last pixel rows.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (look == Look::field) {
        QColor outline = fill;
        fill.setAlphaF(0.025f);
        outline.setAlphaF(0.10f);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, 8, 8);
    } else if (isEnabled() && (underMouse() || hasFocus())) {
        fill.setAlphaF(0.05f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds.adjusted(4, 0, -4, 0), 6, 6);
    }
    // Comes last so that the fill cannot cover what it paints.
    SidebarFocusAppearance::draw(painter, *this);
}

} // namespace Quillo
