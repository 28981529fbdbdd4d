#include "TextProcessing/TranslationPage/TranslationLanguageButton.h"

#include "TextProcessing/TranslationPage/TranslationLanguageNames.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/SymbolView.h"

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
    setAccessibleName(displayName(language));
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    if (look == Look::row) {
        auto *check = new SymbolView(
            u"checkmark"_s, MainPageTypography::systemFont(12, QFont::DemiBold), this);
        check->setFixedWidth(14);
        setMainPageForeground(*check, chosen ? brandGreen() : Qt::transparent);
        row->addWidget(check);
    }

    const TranslationLanguageNames names = TranslationLanguageNames::of(language);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(look == Look::field ? 3 : 2);
    QLabel *localized = makePageText(names.localized, MainPageTypography::regular14(), false, this);
    keepTextOnLeadingSide(*localized, Qt::AlignVCenter);
    lines->addWidget(localized);
    if (names.native) {
        auto *native = makePageText(*names.native, MainPageTypography::regular13(), true, this);
        native->setObjectName(u"translation.native-name"_s);
        if (names.nativeTrailing)
            native->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        else
            keepTextOnLeadingSide(*native, Qt::AlignVCenter);
        lines->addWidget(native);
    }
    row->addLayout(lines, 1);

    auto *code = makePageText(rawValue(language).toUpper(), codeFont(), true, this);
    code->setWordWrap(false);
    row->addWidget(code);
    if (look == Look::field) {
        auto *chevron = new SymbolView(u"chevron.up.chevron.down"_s,
            MainPageTypography::systemFont(11, QFont::DemiBold), this);
        chevron->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(chevron);
    }
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TranslationLanguageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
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
}

} // namespace Quillo
