#pragma once

#include "Support/RawValue.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// Why the backend rewrite of a session's text was not used.
enum class CloudTextProcessingError {
    missingAccount,
    invalidResponse,
    emptyResponse,
    timedOut,
    network,
    unauthorized,
    forbidden,
    modelUnavailable,
    rateLimited,
    quotaExceeded,
    serviceUnavailable,
    refused,
    incompleteResponse,
    inputTooLong,
};

template<>
struct RawValues<CloudTextProcessingError>
{
    using E = CloudTextProcessingError;
    static constexpr std::array table {
        std::pair {E::missingAccount, std::u16string_view {u"missingAccount"}},
        std::pair {E::invalidResponse, std::u16string_view {u"invalidResponse"}},
        std::pair {E::emptyResponse, std::u16string_view {u"emptyResponse"}},
        std::pair {E::timedOut, std::u16string_view {u"timedOut"}},
        std::pair {E::network, std::u16string_view {u"network"}},
        std::pair {E::unauthorized, std::u16string_view {u"unauthorized"}},
        std::pair {E::forbidden, std::u16string_view {u"forbidden"}},
        std::pair {E::modelUnavailable, std::u16string_view {u"modelUnavailable"}},
        std::pair {E::rateLimited, std::u16string_view {u"rateLimited"}},
        std::pair {E::quotaExceeded, std::u16string_view {u"quotaExceeded"}},
        std::pair {E::serviceUnavailable, std::u16string_view {u"serviceUnavailable"}},
        std::pair {E::refused, std::u16string_view {u"refused"}},
        std::pair {E::incompleteResponse, std::u16string_view {u"incompleteResponse"}},
        std::pair {E::inputTooLong, std::u16string_view {u"inputTooLong"}},
    };
};

QString localizationKey(CloudTextProcessingError error);

} // namespace Quillo
