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
    const QStringList characters = Unicode::graphemes(text.toString());
    return characters.size() == length
        && std::all_of(characters.begin(), characters.end(), [](const QString &character) {
               return Unicode::isLowercaseCharacter(character)
                   || Unicode::isNumericCharacter(character);
           });
}

} // namespace Quillo
