/*
 * Wraps and shortens a text with QTextLayout instead of leaving it to QLabel. lines() alone
 * decides where lines break: heightForWidth counts its result and paintEvent draws it, so the two
 * agree for the same width. Nothing is cached, so each call lays the text out anew.
 */
#include "Views/PageBlocks/LineLimitedText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

LineLimitedText::LineLimitedText(
    const QString &text, const QFont &font, int maximumLines, QWidget *parent)
    : QLabel(text, parent), maximumLines(maximumLines)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(true);
    setAccessibleName(text);
}

QStringList LineLimitedText::lines(
    const QString &text, const QFont &font, int width, int maximumLines)
{
    QString flowing = text;
    // Line breaks in the text become spaces, so they use up none of the allowed lines.
    flowing.replace(u'\n', u' ');
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last allowed line takes all the text that is left and shortens it: with a maximum of
        // 3, this happens once 2 lines are stored. A rest that fits comes back whole. The maximum
        // must be at least 1, or this never matches.
        if (shown.size() == maximumLines - 1) {
            const QString rest = flowing.mid(line.textStart()).trimmed();
            shown.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        shown.append(flowing.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown;
}

int LineLimitedText::heightForWidth(int width) const
{
    const int lineCount = int(lines(text(), font(), width, maximumLines).size());
    // Never less than one line high, even if there are no lines to count.
    return std::max(1, lineCount) * QFontMetrics(font()).lineSpacing();
}

QSize LineLimitedText::sizeHint() const
{
    const QSize natural = QLabel::sizeHint();
    // QLabel suggests the width; the height is that of the limited lines at that width.
    return {natural.width(), heightForWidth(natural.width())};
}

QSize LineLimitedText::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing()};
}

void LineLimitedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect room = contentsRect();
    const int lineSpacing = QFontMetrics(font()).lineSpacing();
    const Qt::Alignment alignment
        = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading) | Qt::AlignTop;
    int top = room.top();
    for (const QString &line : lines(text(), font(), room.width(), maximumLines)) {
        painter.drawText(QRect(room.left(), top, room.width(), lineSpacing),
            int(alignment) | Qt::TextSingleLine, line);
        top += lineSpacing;
    }
}

} // namespace Quillo
