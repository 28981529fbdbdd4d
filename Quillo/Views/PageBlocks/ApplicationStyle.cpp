#include "Views/PageBlocks/ApplicationStyle.h"

#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace Quillo {

QIcon ApplicationStyle::standardIcon(
    StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    const bool horizontal = standardIcon == SP_ToolBarHorizontalExtensionButton;
    if (!horizontal && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    const QFont font = widget ? widget->font() : QApplication::font();
    // Mirrored in a right-to-left locale, as the toolkit's picture is.
    const QLocale locale = widget ? widget->locale() : QLocale();
    return SymbolImage::icon(horizontal ? u"chevron.right"_s : u"chevron.down"_s,
        palette.color(QPalette::ButtonText), font, locale);
}

int ApplicationStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
    QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollBar_Transient && MainPageScrollViewConfiguration::isApplied(widget))
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int ApplicationStyle::pixelMetric(
    PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // A transient bar covers the content's edge instead of narrowing it, in every desktop style.
    if (metric == PM_ScrollView_ScrollBarOverlap
        && MainPageScrollViewConfiguration::isApplied(widget))
        return pixelMetric(PM_ScrollBarExtent, option, widget);
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void ApplicationStyle::drawControl(ControlElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element == CE_PushButton && button && widget
        && (button->features & (QStyleOptionButton::DefaultButton | QStyleOptionButton::Flat))) {
        // The desktop styles outline a default button as they outline a focused one, and draw no
        // outline around a flat one: the focus ring tells them apart.
        QProxyStyle::drawControl(element, option, painter, widget);
        SidebarFocusAppearance::draw(*painter, *widget, option->rect);
        return;
    }
    if (element != CE_PushButtonLabel || !button || button->direction != Qt::RightToLeft
        || button->icon.isNull() || button->text.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The label aligns a right-to-left text to the right, towards its icon, and the painter, right
    // to left as well, mirrors that alignment back to the left. A left-to-right painter keeps the
    // alignment, and a right-to-left embedding keeps the text's own order (the ellipsis of
    // "…إضافة ملفات" stays at its end).
    QStyleOptionButton embedded(*button);
    embedded.text = QChar(0x202B) + button->text + QChar(0x202C);
    painter->save();
    painter->setLayoutDirection(Qt::LeftToRight);
    QProxyStyle::drawControl(element, &embedded, painter, widget);
    painter->restore();
}

} // namespace Quillo
