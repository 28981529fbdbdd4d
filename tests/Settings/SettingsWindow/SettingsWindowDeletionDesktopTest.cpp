/*
 * Closes the settings window at different steps of an account deletion and checks whether it
 * closes and in which state the deletion is left. reach() works the sheet through its buttons and
 * stops at the wanted step by leaving a reply of the fake account client unresolved. Only while
 * the server is deleting does the window refuse to close.
 */
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Kind = QuilloAccountDeletionState::Kind;

// Where the deletion is when the user closes the settings window.
enum class Step { notice, requestingCode, awaitingCode, deleting, deleted };

struct Case
{
    const char *name;
    Step step;
    bool closes;
    Kind after;
};

// GoogleTest finds this overload by the type of its argument and prints the name instead of the
// bytes of the struct.
void PrintTo(const Case &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class SettingsWindowDeletionDesktopTest
    : public AccountDeletionSheetFixture
    , public testing::WithParamInterface<Case>
{
protected:
    // The steps build on one another, so each one returns as soon as it is reached.
    void reach(Step step)
    {
        openSheet();
        if (step == Step::notice)
            return;
        if (step == Step::requestingCode) {
            button(u"account.deletion.send-code"_s)->click();
            EXPECT_TRUE(
                processEventsUntil([this] { return accountClient->challengeReply.isWaiting(); }));
            return;
        }
        reachCodeEntry();
        if (step == Step::awaitingCode)
            return;
        type(u"123456"_s);
        button(u"account.deletion.confirm"_s)->click();
        EXPECT_TRUE(
            processEventsUntil([this] { return accountClient->deletionReply.isWaiting(); }));
        // For Step::deleting the reply is left waiting, which keeps the deletion running when the
        // window is closed.
        if (step == Step::deleted) {
            accountClient->deletionReply.resolve(true);
            EXPECT_TRUE(processEventsUntil(
                [this] { return model->accountDeletion().state().kind() == Kind::deleted; }));
        }
    }
};

TEST_P(SettingsWindowDeletionDesktopTest, ClosingTheWindowCancelsADeletionTheServerIsNotRunning)
{
    reach(GetParam().step);
    QWidget *window = coordinator->settingsWindow().window();
    // QWidget::close() returns false when the close event is ignored. `window` is not used again,
    // because a closed window is gone from its controller.
    EXPECT_EQ(window->close(), GetParam().closes);
    EXPECT_EQ(coordinator->settingsWindow().window() == nullptr, GetParam().closes);
    EXPECT_EQ(model->accountDeletion().state().kind(), GetParam().after);
    if (GetParam().step == Step::requestingCode) {
        // The code that arrives after the cancel is dropped.
        accountClient->challengeReply.resolve(
            AccountDeletionChallengeReply {u"challenge000001"_s, 600, 60});
        processPendingEvents();
        EXPECT_EQ(model->accountDeletion().state().kind(), Kind::idle);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, SettingsWindowDeletionDesktopTest,
    testing::Values(Case {"Notice", Step::notice, true, Kind::idle},
        Case {"RequestingTheCode", Step::requestingCode, true, Kind::idle},
        Case {"AwaitingTheCode", Step::awaitingCode, true, Kind::idle},
        Case {"Deleting", Step::deleting, false, Kind::deleting},
        Case {"Deleted", Step::deleted, true, Kind::idle}),
    [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

} // namespace
