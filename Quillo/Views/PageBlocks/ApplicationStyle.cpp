#include "Views/PageBlocks/ApplicationStyle.h"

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

} // namespace Quillo
