/*
 * Pins the listed statuses to their numbers in both directions through one table, so a changed
 * code or a one-way mapping fails here.
 */
#include "Platform/SecretStoring.h"

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

TEST(SecretStoreStatusTest, CodesFollowTheSecurityFrameworkAndMapBack)
{
    const std::pair<SecretStoreStatus, qint32> codes[] = {
        {SecretStoreStatus::success, 0},
        {SecretStoreStatus::itemNotFound, -25300},
        {SecretStoreStatus::locked, -25308},
        {SecretStoreStatus::serviceUnavailable, -25291},
        {SecretStoreStatus::failed, -2070},
        {SecretStoreStatus::notResponding, -25309},
        {SecretStoreStatus::programMissing, -25294},
    };
    for (const auto &[status, code] : codes) {
        EXPECT_EQ(statusCode(status), code);
        EXPECT_EQ(secretStoreStatus(code), status);
    }
    // A number outside the table gives no status at all rather than a generic failure.
    EXPECT_EQ(secretStoreStatus(-1), std::nullopt);
}

} // namespace
