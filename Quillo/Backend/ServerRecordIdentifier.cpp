#include "Backend/ServerRecordIdentifier.h"

#include "Support/Unicode.h"

#include <algorithm>

namespace Quillo {

bool isServerRecordIdentifier(QStringView text)
{
    constexpr qsizetype length = 15;
    // Every character takes at least one UTF-16 unit: a cheap bound before ICU runs.
    if (text.size() < length)
        return false;
    // Ids are ASCII in practice: decided without ICU.
    if (text.size() == length
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return std::all_of(text.begin(), text.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        });
    const QStringList characters = Unicode::graphemes(text.toString());
    return characters.size() == length
        && std::all_of(characters.begin(), characters.end(), [](const QString &character) {
               return Unicode::isLowercaseCharacter(character)
                   || Unicode::isNumericCharacter(character);
           });
}

} // namespace Quillo
