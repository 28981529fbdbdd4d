#include "Views/PageBlocks/ApplicationStyle.h"

#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QApplication>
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

} // namespace Quillo
