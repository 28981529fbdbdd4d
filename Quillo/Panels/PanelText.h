#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QFont;
class QPainter;
class QWidget;

namespace Quillo {

// A symbol before a text within `row`, the symbol on the leading side.
struct PanelRow
{
    PanelRow(const QRectF &row, qreal symbolWidth, qreal spacing, Qt::LayoutDirection direction);

    QRectF symbol;
    QRectF text;
};

// Texts of the floating panels.
class PanelText
{
public:
    PanelText() = delete;

    // The warning colour of the panels' symbols and lines.
    static QColor orange();
    // Makes `colour` the foreground of a label or symbol of a panel.
    static void setColour(QWidget &widget, const QColor &colour);
    // Draws `text` wrapped onto at most `maxLines` lines of `box`, the last one cut short with an
    // ellipsis when the text goes on; `alignment` places the lines and the block in the box, and
    // leading follows the painter's layout direction.
    static void draw(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
        const QColor &colour, int maxLines, Qt::Alignment alignment);
};

} // namespace Quillo
