#pragma once

#include "Support/RawValue.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// Every way an Ask exchange can fail; the raw value is the case name.
enum class AskFailure {
    noSpeech,
    inputTooLong,
    selectionTooLong,
    outputTooLong,
    invalidResponse,
    unauthorized,
    forbidden,
    modelUnavailable,
    rateLimited,
    server,
    network,
    timedOut,
    refused,
    permissions,
    missingAccount,
    sensitiveTarget,
    targetChanged,
    writeFailed,
};

template<>
struct RawValues<AskFailure>
{
    using E = AskFailure;
    static constexpr std::array table {
        std::pair {E::noSpeech, std::u16string_view {u"noSpeech"}},
        std::pair {E::inputTooLong, std::u16string_view {u"inputTooLong"}},
        std::pair {E::selectionTooLong, std::u16string_view {u"selectionTooLong"}},
        std::pair {E::outputTooLong, std::u16string_view {u"outputTooLong"}},
        std::pair {E::invalidResponse, std::u16string_view {u"invalidResponse"}},
        std::pair {E::unauthorized, std::u16string_view {u"unauthorized"}},
        std::pair {E::forbidden, std::u16string_view {u"forbidden"}},
        std::pair {E::modelUnavailable, std::u16string_view {u"modelUnavailable"}},
        std::pair {E::rateLimited, std::u16string_view {u"rateLimited"}},
        std::pair {E::server, std::u16string_view {u"server"}},
        std::pair {E::network, std::u16string_view {u"network"}},
        std::pair {E::timedOut, std::u16string_view {u"timedOut"}},
        std::pair {E::refused, std::u16string_view {u"refused"}},
        std::pair {E::permissions, std::u16string_view {u"permissions"}},
        std::pair {E::missingAccount, std::u16string_view {u"missingAccount"}},
        std::pair {E::sensitiveTarget, std::u16string_view {u"sensitiveTarget"}},
        std::pair {E::targetChanged, std::u16string_view {u"targetChanged"}},
        std::pair {E::writeFailed, std::u16string_view {u"writeFailed"}},
    };
};

// "ask.error." followed by the case name.
QString localizationKey(AskFailure failure);

// The failures after which the result panel offers a retry.
bool isRetryable(AskFailure failure);
// The failures for which the result panel offers to open the settings.
bool offersSettings(AskFailure failure);

} // namespace Quillo
