#include "Views/PageBlocks/BalancedTextWidth.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace Quillo {

namespace {

int lineCount(const QString &text, const QFontMetrics &metrics, int width)
{
    const QRect bounds = metrics.boundingRect(0, 0, width, 1 << 20, Qt::TextWordWrap, text);
    return bounds.height() / metrics.lineSpacing();
}

} // namespace

int balancedTextWidth(const QString &text, const QFontMetrics &metrics, int maximumWidth)
{
    const int lines = lineCount(text, metrics, maximumWidth);
    // No narrower than the longest word, which never breaks; below that, the number of lines
    // only grows as the width shrinks.
    int narrowest = 1;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        narrowest = std::max(narrowest, metrics.horizontalAdvance(word));
    narrowest = std::min(narrowest, maximumWidth);
    int widest = maximumWidth;
    while (narrowest < widest) {
        const int middle = narrowest + (widest - narrowest) / 2;
        if (lineCount(text, metrics, middle) <= lines)
            widest = middle;
        else
            narrowest = middle + 1;
    }
    return widest;
}

} // namespace Quillo
