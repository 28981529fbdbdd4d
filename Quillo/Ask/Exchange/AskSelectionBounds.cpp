/*
 * Checks a selection's size, first as offsets, then as text.
 */
#include "Ask/Exchange/AskSelectionBounds.h"

#include "Support/Unicode.h"

namespace Quillo::AskSelectionBounds {

bool rangeMayBeRead(qint64 length)
{
    return length <= maximumUtf16Length;
}

bool textFits(const QString &text)
{
    // Stops the build if a raised scalar limit would make a separate UTF-16 check necessary.
    static_assert(2 * maximumScalarCount <= maximumUtf16Length);
    return Unicode::scalarCount(text) <= maximumScalarCount;
}

} // namespace Quillo::AskSelectionBounds
