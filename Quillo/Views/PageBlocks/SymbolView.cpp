/*
 * Paints one named symbol in a widget of fixed size: the widget's font decides both the size hint
 * and the drawing, and each paint reads the current colour and locale afresh.
 */
#include "Views/PageBlocks/SymbolView.h"

#include "Views/PageBlocks/SymbolImage.h"

#include <QPainter>

#include <cmath>

namespace Quillo {

SymbolView::SymbolView(const QString &name, const QFont &font, QWidget *parent)
    : QWidget(parent), symbolName(name)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setName(const QString &name)
{
    if (symbolName == name)
        return;
    symbolName = name;
    // A repaint is enough, since the size comes from the font and not from the name.
    update();
}

QSize SymbolView::sizeHint() const
{
    const QSizeF size = SymbolImage::size(font());
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SymbolImage::draw(
        painter, symbolName, rect(), palette().color(foregroundRole()), font(), locale());
}

} // namespace Quillo
