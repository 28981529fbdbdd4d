/*
 * Keeps one optional token in a public member that tests can preset and inspect, next to a failure
 * that they can switch on.
 */
#pragma once

#include "Backend/AuthTokenStoring.h"

namespace Quillo {

// The account token in memory. `failure` makes every operation fail with that error.
class FakeAuthTokenStore final : public AuthTokenStoring
{
public:
    Result<std::optional<QString>, KeychainStoreError> readAuthToken() override
    {
        // Counted before the failure check, so failed reads count too.
        ++reads;
        if (failure)
            return *failure;
        return token;
    }
    std::optional<KeychainStoreError> saveAuthToken(const QString &next) override
    {
        // Returning before the assignment leaves the held token unchanged on failure.
        if (failure)
            return failure;
        token = next;
        return std::nullopt;
    }
    std::optional<KeychainStoreError> deleteAuthToken() override
    {
        if (failure)
            return failure;
        // Succeeds even when no token is held.
        token.reset();
        return std::nullopt;
    }

    std::optional<QString> token;
    std::optional<KeychainStoreError> failure;
    int reads = 0;
};

} // namespace Quillo
