/*
 * Translates secret-store statuses into keychain numbers and back, both through one table, so the
 * two directions cannot disagree.
 */
#include "Platform/SecretStoring.h"

#include <array>
#include <utility>

namespace Quillo {
namespace {

constexpr std::array statusCodes {
    std::pair {SecretStoreStatus::success, qint32(0)},
    std::pair {SecretStoreStatus::itemNotFound, qint32(-25300)},
    std::pair {SecretStoreStatus::locked, qint32(-25308)},
    std::pair {SecretStoreStatus::serviceUnavailable, qint32(-25291)},
    std::pair {SecretStoreStatus::failed, qint32(-2070)},
    std::pair {SecretStoreStatus::notResponding, qint32(-25309)},
    std::pair {SecretStoreStatus::programMissing, qint32(-25294)},
};

} // namespace

qint32 statusCode(SecretStoreStatus status)
{
    for (const auto &[candidate, code] : statusCodes) {
        if (candidate == status)
            return code;
    }
    // Reached only for a value outside the enum, as each named status has a row. The call ends
    // because `failed` is in the table, giving -2070; without that row it would never return.
    return statusCode(SecretStoreStatus::failed);
}

std::optional<SecretStoreStatus> secretStoreStatus(qint32 code)
{
    for (const auto &[status, candidate] : statusCodes) {
        if (candidate == code)
            return status;
    }
    return std::nullopt;
}

} // namespace Quillo
