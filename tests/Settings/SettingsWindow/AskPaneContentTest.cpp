/*
 * Checks all four combinations of consent and changeable settings: the text key follows the
 * consent alone, while the flag is true only when both are true. Whole AskPaneContent values are
 * compared, so a wrong key fails as surely as a wrong flag.
 */
#include "Settings/SettingsWindow/AskPaneContent.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(AskPaneContentTest, OnlyAGivenConsentCanBeWithdrawnAndOnlyWhileSettingsMayChange)
{
    const struct
    {
        bool accepted;
        bool canChangeSettings;
        AskPaneContent content;
    } cases[] {
        {true, true, {u"ask.consent.accepted"_s, true}},
        {true, false, {u"ask.consent.accepted"_s, false}},
        {false, true, {u"ask.consent.pending"_s, false}},
        {false, false, {u"ask.consent.pending"_s, false}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.accepted);
        SCOPED_TRACE(testCase.canChangeSettings);
        EXPECT_EQ(
            AskPaneContent::of({testCase.accepted, testCase.canChangeSettings}), testCase.content);
    }
}

} // namespace
