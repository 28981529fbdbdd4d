#include "Composition/AppDelegate.h"

#include "App/AppModel.h"
#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Platform/Linux/SecretServiceStore.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// The object graph over the real desktop services of the headless session: the user's
// preferences file and keyring as a previous run left them.
class AppDelegateDesktopTest : public testing::Test
{
protected:
    void TearDown() override
    {
        (void)keychain.deleteAuthToken();
        QFile::remove(JsonPreferenceFile::defaultPath());
    }

    SecretServiceStore secrets;
    KeychainStore keychain {secrets, QuilloBackendRuntimeConfiguration::current()};
};

TEST_F(AppDelegateDesktopTest, BuildsTheModelFromTheStoredTokenAndPreferences)
{
    {
        JsonPreferenceFile userDefaults;
        ASSERT_TRUE(userDefaults.set(u"dictationSystemAudioBehavior", u"Duck"_s));
        ASSERT_TRUE(userDefaults.set(u"askAnythingDataConsentVersion", qint64(1)));
    }
    ASSERT_FALSE(keychain.saveAuthToken(u"stored-token"_s));

    const AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    const AppModel &model = delegate.model();
    EXPECT_EQ(model.accountStatus(), QuilloAccountStatus::signedIn);
    // Only the exact raw value "duck" ducks.
    EXPECT_EQ(model.systemAudioBehavior(), SystemAudioBehavior::mute);
    EXPECT_TRUE(model.askConsentAccepted());
    EXPECT_EQ(model.phase(), DictationPhase::idle());
    // The session's accessibility bus is on.
    EXPECT_TRUE(model.accessibilityGranted());
}

TEST_F(AppDelegateDesktopTest, AnEmptyOrMissingTokenLeavesTheUserSignedOut)
{
    EXPECT_EQ(AppDelegate(std::make_unique<JsonPreferenceFile>()).model().accountStatus(),
        QuilloAccountStatus::signedOut);

    ASSERT_FALSE(keychain.saveAuthToken(QString()));
    EXPECT_EQ(AppDelegate(std::make_unique<JsonPreferenceFile>()).model().accountStatus(),
        QuilloAccountStatus::signedOut);
}

} // namespace
