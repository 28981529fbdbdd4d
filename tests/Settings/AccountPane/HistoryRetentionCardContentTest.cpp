/*
 * Pins down which parts of the card show and which are enabled for nine combinations of loading
 * state. Each row pairs an input state with the complete content expected from it, and the single
 * test body passes the state to of() and compares the results as whole values. Rows are filled by
 * position, so reordering the fields of either struct silently changes what a row means.
 */
#include "Settings/AccountPane/HistoryRetentionCardContent.h"

#include "Fakes/TableFlags.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using RetentionState = HistoryRetentionCardContent::State;

struct RetentionCase
{
    // Serves as the printed value and as the suffix of the generated test name, so it must be
    // unique among the rows and hold just letters, digits or underscores.
    const char *name;
    RetentionState state;
    HistoryRetentionCardContent expected;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be reported
// as a dump of the struct's bytes.
void PrintTo(const RetentionCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class HistoryRetentionCardContentTest : public testing::TestWithParam<RetentionCase>
{ };

TEST_P(HistoryRetentionCardContentTest, ShowsThePickerOnlyOnceTheRetentionIsKnown)
{
    EXPECT_EQ(HistoryRetentionCardContent::of(GetParam().state), GetParam().expected);
}

const QString offline = u"Offline"_s;

// State: loaded, updating, refreshing, error, settings may change.
// Content: spinner, picker, picker enabled, refresh, refresh enabled, error.
INSTANTIATE_TEST_SUITE_P(States, HistoryRetentionCardContentTest,
    testing::Values(RetentionCase {"UnknownAndIdleOffersRefresh", {no, no, no, {}, yes},
                        {no, no, no, yes, yes, {}}},
        RetentionCase {"UnknownWhileFetchingShowsOnlyTheSpinner", {no, no, yes, {}, yes},
            {yes, no, no, no, no, {}}},
        RetentionCase {"FailedFetchShowsItsMessageAndRefresh", {no, no, no, offline, yes},
            {no, no, no, yes, yes, offline}},
        RetentionCase {
            "RefreshDisabledWhileSettingsAreHeld", {no, no, no, {}, no}, {no, no, no, yes, no, {}}},
        RetentionCase {
            "LoadedShowsAnEnabledPicker", {yes, no, no, {}, yes}, {no, yes, yes, no, no, {}}},
        RetentionCase {"UpdateShowsTheSpinnerAndADisabledPicker", {yes, yes, no, {}, yes},
            {yes, yes, no, no, no, {}}},
        RetentionCase {"LoadedLeavesAFailedUpdatesMessageToTheHistoryPage",
            {yes, no, no, offline, yes}, {no, yes, yes, no, no, {}}},
        RetentionCase {
            "PickerDisabledWhileSettingsAreHeld", {yes, no, no, {}, no}, {no, yes, no, no, no, {}}},
        RetentionCase {"SyncAfterALoadedRetentionKeepsThePicker", {yes, no, yes, {}, yes},
            {yes, yes, yes, no, no, {}}}),
    [](const testing::TestParamInfo<RetentionCase> &info) { return info.param.name; });

} // namespace
