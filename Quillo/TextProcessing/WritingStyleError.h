/*
 * Lists the reasons a writing style can be refused or not saved, and gives each a raw string from
 * which localizationKey builds the key of its message.
 */
#pragma once

#include "Support/RawValue.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

enum class WritingStyleError {
    emptyName,
    longName,
    emptyInstructions,
    longInstructions,
    duplicateName,
    invalidCard,
    busy,
    saveFailed,
};

template<>
struct RawValues<WritingStyleError>
{
    using E = WritingStyleError;
    // These strings end up in the localization keys, so changing one also means changing the key
    // of its text. A new enumerator needs its own entry here.
    static constexpr std::array table {
        std::pair {E::emptyName, std::u16string_view {u"emptyName"}},
        std::pair {E::longName, std::u16string_view {u"longName"}},
        std::pair {E::emptyInstructions, std::u16string_view {u"emptyInstructions"}},
        std::pair {E::longInstructions, std::u16string_view {u"longInstructions"}},
        std::pair {E::duplicateName, std::u16string_view {u"duplicateName"}},
        std::pair {E::invalidCard, std::u16string_view {u"invalidCard"}},
        std::pair {E::busy, std::u16string_view {u"busy"}},
        std::pair {E::saveFailed, std::u16string_view {u"saveFailed"}},
    };
};

QString localizationKey(WritingStyleError error);

} // namespace Quillo
