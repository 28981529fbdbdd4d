/*
 * Lays out and paints panel texts: PanelRow splits a row into symbol and text, PanelText colours
 * widgets and draws wrapped, elided text.
 */
#include "Panels/PanelText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

namespace Quillo {

PanelRow::PanelRow(
    const QRectF &row, qreal symbolWidth, qreal spacing, Qt::LayoutDirection direction)
{
    // In a 100-wide row at 0, a 16-wide symbol and spacing of 8 leave 76 for the text: it starts
    // at 24 left to right; right to left the symbol starts at 84 and the text at 0.
    const qreal textWidth = row.width() - symbolWidth - spacing;
    if (direction == Qt::RightToLeft) {
        symbol = QRectF(row.right() - symbolWidth, row.top(), symbolWidth, row.height());
        text = QRectF(row.left(), row.top(), textWidth, row.height());
    } else {
        symbol = QRectF(row.left(), row.top(), symbolWidth, row.height());
        text = QRectF(row.left() + symbolWidth + spacing, row.top(), textWidth, row.height());
    }
}

QColor PanelText::orange()
{
    return QColor(255, 149, 0);
}

void PanelText::setColour(QWidget &widget, const QColor &colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

void PanelText::draw(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
    const QColor &colour, int maxLines, Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        // The last permitted line takes the whole remaining text, not just its laid-out part, so
        // that elidedText can tell that more follows. With `maxLines` 1 this happens on the first
        // line. simplified() turns line breaks into spaces to keep it on one line.
        if (lines.size() == maxLines - 1) {
            lines.append(metrics.elidedText(
                text.mid(line.textStart()).simplified(), Qt::ElideRight, box.width()));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();

    // Each line is known to fit; the separator only breaks them where they were laid out.
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, int(alignment), lines.join(QChar::LineSeparator));
    painter.restore();
}

} // namespace Quillo
