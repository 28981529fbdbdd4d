/*
 * Checks that each Ask failure agrees with its raw value, localization key, retry flag and
 * settings flag, and spot-checks the raw values and write flag of the actions.
 */
#include "Ask/AskFailure.h"
#include "Ask/AskResult.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

#include <set>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(AskFailureTest, KeysAndFlagsFollowTheCaseName)
{
    const std::set<AskFailure> retryable {AskFailure::invalidResponse, AskFailure::rateLimited,
        AskFailure::server, AskFailure::network, AskFailure::timedOut};
    const std::set<AskFailure> settings {AskFailure::unauthorized, AskFailure::forbidden,
        AskFailure::modelUnavailable, AskFailure::permissions, AskFailure::missingAccount};
    // A case added to the enum changes this count and stops the test, a prompt to decide whether
    // it belongs in the two sets above.
    ASSERT_EQ(allCases<AskFailure>().size(), 18u);
    for (const AskFailure failure : allCases<AskFailure>()) {
        const QString key = u"ask.error."_s + rawValue(failure);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(localizationKey(failure), key);
        EXPECT_NE(localizedDescription(failure), key);
        // Compared both ways: a case outside the set must report false.
        EXPECT_EQ(isRetryable(failure), retryable.contains(failure));
        EXPECT_EQ(offersSettings(failure), settings.contains(failure));
        EXPECT_EQ(fromRawValue<AskFailure>(rawValue(failure)), failure);
    }
    EXPECT_EQ(rawValue(AskFailure::selectionTooLong), u"selectionTooLong"_s);
    // Raw values match by exact spelling: camel case for failures, snake case for actions.
    EXPECT_EQ(fromRawValue<AskFailure>(u"selection_too_long"), std::nullopt);
    EXPECT_EQ(rawValue(AskAction::replaceSelection), u"replace_selection"_s);
    EXPECT_TRUE(isWrite(AskAction::insertText));
    EXPECT_FALSE(isWrite(AskAction::clarification));
}

} // namespace
