/*
 * Chooses the unit in which an application counts text from its toolkit's name, and measures
 * strings in it for offsets and insertions.
 */
#include "Platform/Linux/AtspiTextOffsets.h"

#include <cstring>

namespace Quillo {

AtspiTextCounting atspiTextCounting(const char *toolkitName)
{
    // A null name counts as a toolkit other than Qt.
    return toolkitName && std::strcmp(toolkitName, "Qt") == 0 ? AtspiTextCounting::utf16
                                                              : AtspiTextCounting::codePoints;
}

qsizetype atspiOffsetLength(const QString &text, AtspiTextCounting counting)
{
    if (counting == AtspiTextCounting::utf16)
        return text.size();
    // Each surrogate pair is one code point.
    qsizetype length = text.size();
    for (qsizetype index = 0; index + 1 < text.size(); ++index) {
        // "a" and one emoji have size 3: the pair at index 1 brings the length to 2, and its low
        // half is skipped.
        if (text[index].isHighSurrogate() && text[index + 1].isLowSurrogate()) {
            --length;
            ++index;
        }
    }
    return length;
}

qsizetype atspiInsertionLength(const QString &text, AtspiTextCounting counting)
{
    return counting == AtspiTextCounting::utf16 ? text.size() : text.toUtf8().size();
}

} // namespace Quillo
