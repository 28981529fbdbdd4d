/*
 * Defines the errors that vocabulary code returns and gives each one two separate texts: a raw
 * name from the table here, and a message key from localizationKey. Changing one does not change
 * the other, so a new enumerator needs an entry in both places.
 */
#pragma once

#include "Support/RawValue.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// The one error type of the personal vocabulary: its rules, its client and its store.
enum class PersonalVocabularyError {
    invalidTerm,
    duplicateTerm,
    termCountLimit,
    totalCharacterLimit,
    importCapacityChanged,
    unauthorized,
    network,
    server,
    backendNotProvisioned,
    invalidResponse,
};

template<>
struct RawValues<PersonalVocabularyError>
{
    using E = PersonalVocabularyError;
    // The array takes its size from its rows, so this declaration compiles even when an enumerator
    // has no row.
    static constexpr std::array table {
        std::pair {E::invalidTerm, std::u16string_view {u"invalidTerm"}},
        std::pair {E::duplicateTerm, std::u16string_view {u"duplicateTerm"}},
        std::pair {E::termCountLimit, std::u16string_view {u"termCountLimit"}},
        std::pair {E::totalCharacterLimit, std::u16string_view {u"totalCharacterLimit"}},
        std::pair {E::importCapacityChanged, std::u16string_view {u"importCapacityChanged"}},
        std::pair {E::unauthorized, std::u16string_view {u"unauthorized"}},
        std::pair {E::network, std::u16string_view {u"network"}},
        std::pair {E::server, std::u16string_view {u"server"}},
        std::pair {E::backendNotProvisioned, std::u16string_view {u"backendNotProvisioned"}},
        std::pair {E::invalidResponse, std::u16string_view {u"invalidResponse"}},
    };
};

QString localizationKey(PersonalVocabularyError error);

} // namespace Quillo
