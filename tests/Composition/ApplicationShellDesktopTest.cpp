/*
 * Launches the shell with the account restore and the first Accessibility answer both held back,
 * then releases them in a fixed order: sign-in first, permission second. Requests for the settings
 * are collected in a list that is checked at both points, so a request that comes too early fails
 * as surely as a missing one.
 */
#include "Composition/ApplicationShell.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/FakeFeedbackDraft.h"
#include "Panels/StatusItem.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

class ApplicationShellDesktopTest : public AppModelFixture
{
protected:
    FakeFeedbackDraft draft;
    std::unique_ptr<AppModel> model;
};

// A launch whose restore signs in before the desktop has first answered for Accessibility opens
// the settings only once it has: at Accessibility when it is not granted, not at all when it is.
TEST_F(
    ApplicationShellDesktopTest, TheSettingsOpenAtAMissingPermissionOnlyOnceThePermissionsAnswered)
{
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "not granted");
        // Held before the model exists, so that no answer can arrive ahead of the sign-in.
        accessibility.holdFirstAnswer();
        keychain->token = u"stored-token"_s;
        model = makeModel();
        ApplicationShell shell(*model, *dictation, *inputDevices, draft, {});
        std::vector<std::optional<SettingsDestination>> opened;
        QObject::connect(&shell, &ApplicationShell::settingsRequested, &shell,
            [&opened](
                std::optional<SettingsDestination> destination) { opened.push_back(destination); });
        shell.launch();
        ASSERT_TRUE(processEventsUntil([&] { return accountClient->refreshReply.isWaiting(); }));
        accountClient->refreshReply.resolve(accountSession(u"fresh-token"_s, u"Ada"_s));
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->accountSession().status() == QuilloAccountStatus::signedIn; }));
        // The status can change while follow-up work is still queued; draining the loop gives an
        // early request its chance to appear.
        processPendingEvents();
        EXPECT_TRUE(opened.empty());

        accessibility.giveFirstAnswer(granted);
        processPendingEvents();
        EXPECT_EQ(opened,
            granted ? std::vector<std::optional<SettingsDestination>> {}
                    : std::vector<std::optional<SettingsDestination>> {
                        SettingsDestination::accessibility});
    }
}

} // namespace
