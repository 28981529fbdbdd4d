#include "TextProcessing/RightToLeftText.h"

#include "Support/Unicode.h"

namespace Quillo {

bool isRightToLeftText(const QString &text)
{
    for (const char32_t scalar : Unicode::scalars(text)) {
        // Letters in the desktop's sense include combining marks, so a leading Hebrew point
        // decides as its letter would.
        if (!Unicode::isLetter(scalar) && !Unicode::isMark(scalar))
            continue;
        return (scalar >= 0x0590 && scalar <= 0x08FF) || (scalar >= 0xFB1D && scalar <= 0xFDFF)
            || (scalar >= 0xFE70 && scalar <= 0xFEFF) || (scalar >= 0x1EE00 && scalar <= 0x1EEFF);
    }
    return false;
}

} // namespace Quillo
