#pragma once

#include <QWidget>

namespace Quillo {

// The product's mark as a tile: the four bars in white on a gradient from the brand blue at the
// top leading corner to the sky blue at the bottom trailing one, in a rounded square.
class QuilloMark : public QWidget
{
    Q_OBJECT

public:
    // `size`: the tile's side in points. `markScale`: the share of the side the bars' grid takes.
    QuilloMark(double size, double markScale, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // Draws the tile into the square of side `size` at the origin.
    static void paint(
        QPainter &painter, double size, double markScale, Qt::LayoutDirection direction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double size;
    double markScale;
};

} // namespace Quillo
