#include "Settings/AccountPane/HistoryRetentionCardContent.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using State = HistoryRetentionCardContent::State;

struct Case
{
    const char *name;
    State state;
    HistoryRetentionCardContent expected;
};

void PrintTo(const Case &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class HistoryRetentionCardContentTest : public testing::TestWithParam<Case>
{ };

TEST_P(HistoryRetentionCardContentTest, ShowsThePickerOnlyOnceTheRetentionIsKnown)
{
    EXPECT_EQ(HistoryRetentionCardContent::of(GetParam().state), GetParam().expected);
}

constexpr bool yes = true;
constexpr bool no = false;
const QString offline = u"Offline"_s;

// State: loaded, updating, refreshing, error, settings may change.
// Content: spinner, picker, picker enabled, refresh, refresh enabled, error.
INSTANTIATE_TEST_SUITE_P(States, HistoryRetentionCardContentTest,
    testing::Values(
        Case {"UnknownAndIdleOffersRefresh", {no, no, no, {}, yes}, {no, no, no, yes, yes, {}}},
        Case {"UnknownWhileFetchingShowsOnlyTheSpinner", {no, no, yes, {}, yes},
            {yes, no, no, no, no, {}}},
        Case {"FailedFetchShowsItsMessageAndRefresh", {no, no, no, offline, yes},
            {no, no, no, yes, yes, offline}},
        Case {
            "RefreshDisabledWhileSettingsAreHeld", {no, no, no, {}, no}, {no, no, no, yes, no, {}}},
        Case {"LoadedShowsAnEnabledPicker", {yes, no, no, {}, yes}, {no, yes, yes, no, no, {}}},
        Case {"UpdateShowsTheSpinnerAndADisabledPicker", {yes, yes, no, {}, yes},
            {yes, yes, no, no, no, {}}},
        Case {"LoadedLeavesAFailedUpdatesMessageToTheHistoryPage", {yes, no, no, offline, yes},
            {no, yes, yes, no, no, {}}},
        Case {
            "PickerDisabledWhileSettingsAreHeld", {yes, no, no, {}, no}, {no, yes, no, no, no, {}}},
        Case {"SyncAfterALoadedRetentionKeepsThePicker", {yes, no, yes, {}, yes},
            {yes, yes, yes, no, no, {}}}),
    [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

} // namespace
