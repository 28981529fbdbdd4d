#pragma once

#include <QString>

class QFontMetrics;

namespace Quillo {

// The narrowest width, at most `maximumWidth`, at which `text` wraps at word boundaries onto no
// more lines than at `maximumWidth`: wrapped at it, the lines come out about as long as each
// other, and the last one never holds a lone word when the others hold several.
int balancedTextWidth(const QString &text, const QFontMetrics &metrics, int maximumWidth);

} // namespace Quillo
