/*
 * Hosts the Ask pane in a window of its own and takes the consent through its states: the button
 * withdraws it, and the answer to the consent alert gives it again. The consent is kept as a
 * version number in the preferences, which are written before the model is made. Each step is read
 * back from the pane, and the withdrawal also from the model and the stored preference. A
 * parameterised fixture compares the same pane with screenshots in two languages.
 */
#include "Settings/SettingsWindow/AskPane.h"

#include "Fakes/ReferenceScreenshot.h"
#include "Localization/L10n.h"
#include "Settings/SettingsPresentation.h"
#include "Settings/SettingsWindow/SettingsPanes.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The Ask pane in its card, as the settings window's detail holds it, hosted in a window of its
// own: the window never shows it, whatever the settings ask for.
class AskPaneDesktopTest : public SettingsWindowFixture
{
protected:
    void TearDown() override
    {
        // The hosted pane was built on the model and other objects of the fixture, so it goes
        // before they are torn down.
        host.reset();
        SettingsWindowFixture::TearDown();
    }

    // Each call replaces the model and the host, which destroys the pane returned by an earlier
    // call.
    AskPane &showPane(bool consentAccepted)
    {
        // Written before makeModel() so that the model starts from it: 1 stands for a given
        // consent, 0 for none.
        EXPECT_TRUE(preferences.set(
            PreferenceKey::askAnythingDataConsentVersion, qint64 {consentAccepted ? 1 : 0}));
        model = makeModel();
        host = std::make_unique<QWidget>();
        new AppFocusScope(host.get());
        // Needed only to make the pane. The card belongs to the host and outlives this local
        // object.
        const SettingsPanes panes(
            *model, presentation, accessibility, *privacySettings, keys, *history, *inputDevices);
        auto *column = new QVBoxLayout(host.get());
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(panes.make(SettingsCategory::ai, host.get()));
        column->addStretch();
        host->resize(603, 340);
        host->show();
        processPendingEvents();
        auto *pane = host->findChild<AskPane *>();
        EXPECT_NE(pane, nullptr);
        return *pane;
    }

    // Searched by object name in the current host on each call, so it follows a new showPane().
    // Hidden labels are found too, which the visibility checks need.
    QLabel *messageLine() const
    {
        return host->findChild<QLabel *>(u"settings.message.askAnything"_s);
    }

    SettingsPresentation presentation;
    std::unique_ptr<QWidget> host;
};

TEST_F(AskPaneDesktopTest, TheReviewButtonWithdrawsTheConsentAndTheAlertsAnswerShowsUnderIt)
{
    AskPane &pane = showPane(true);
    EXPECT_EQ(pane.consentStatus()->text(), L10n::string(u"ask.consent.accepted"));
    ASSERT_TRUE(pane.reviewButton()->isEnabled());
    EXPECT_EQ(pane.reviewButton()->text(), L10n::string(u"ask.consent.review"));
    EXPECT_FALSE(messageLine()->isVisible());

    // click() runs its handlers before it returns. No events are processed before the checks, so
    // the pane has to follow the model at once.
    pane.reviewButton()->click();
    EXPECT_EQ(pane.consentStatus()->text(), L10n::string(u"ask.consent.pending"));
    EXPECT_FALSE(pane.reviewButton()->isEnabled());
    EXPECT_FALSE(model->preferences().askConsentAccepted);
    EXPECT_TRUE(preferences.object(PreferenceKey::askAnythingDataConsentVersion)
        == PreferenceValue(qint64 {0}));
    // The click routes later messages to this pane, although it causes none itself. That is why
    // the alert's answer further down appears here.
    EXPECT_EQ(presentation.messageDestination(), SettingsDestination::askAnything);
    EXPECT_FALSE(messageLine()->isVisible()) << "a withdrawal says nothing";

    // The next use of Ask asks again; the answer is reported in this pane.
    presentAskConsent();
    model->resolveAskConsent(true);
    EXPECT_EQ(pane.consentStatus()->text(), L10n::string(u"ask.consent.accepted"));
    EXPECT_TRUE(pane.reviewButton()->isEnabled());
    EXPECT_TRUE(messageLine()->isVisible());
    EXPECT_EQ(messageLine()->text(), L10n::string(u"ask.consent.again"));
}

TEST_F(AskPaneDesktopTest, TheReviewButtonWaitsForAGivenConsentAndForNothingInFlight)
{
    AskPane &pending = showPane(false);
    EXPECT_EQ(pending.consentStatus()->text(), L10n::string(u"ask.consent.pending"));
    EXPECT_FALSE(pending.reviewButton()->isEnabled()) << "nothing to withdraw, though nothing runs";

    // From here on `pending` refers to a destroyed pane and must not be used.
    AskPane &accepted = showPane(true);
    const std::pair<const char *, std::function<void()>> busy[] = {
        {"a dictation", [this] { setPhase(DictationPhase::listening()); }},
        {"the consent alert", [this] { presentAskConsent(); }},
    };
    for (const auto &[name, situation] : busy) {
        SCOPED_TRACE(name);
        situation();
        EXPECT_FALSE(accepted.reviewButton()->isEnabled());
        // Called on the model directly, because a disabled button ignores clicks and the model's
        // own refusal would go untested.
        model->revokeAskConsent();
        EXPECT_TRUE(model->preferences().askConsentAccepted)
            << "the model refuses it too, silently";
        EXPECT_FALSE(model->settingsMessage().text);
        // Both situations are ended the same way: idle ends the dictation and the answer closes
        // the alert. The next round so starts with the consent given and nothing running.
        setPhase(DictationPhase::idle());
        model->resolveAskConsent(true);
        EXPECT_TRUE(accepted.reviewButton()->isEnabled());
    }
}

TEST_F(AskPaneDesktopTest, TheSettingsWindowNeverShowsIt)
{
    for (const auto destination : {SettingsDestination::askAnything, SettingsDestination::soniox}) {
        SCOPED_TRACE(rawValue(destination).toStdString());
        // Both destinations belong to the ai category, which navigation refuses, so the window
        // stays on the general pane.
        showSettings(destination);
        EXPECT_EQ(coordinator->settings().category(), SettingsCategory::general);
        EXPECT_EQ(find<AskPane>({}), nullptr);
    }
}

// The pane as the user would see it: its card on the window's background, the consent given and
// then withdrawn, in English and in Arabic (the English texts laid out right to left).
class AskPaneScreenshotsDesktopTest
    : public AskPaneDesktopTest
    , public testing::WithParamInterface<InterfaceLanguage>
{ };

TEST_P(AskPaneScreenshotsDesktopTest, ConsentGivenAndWithdrawn)
{
    // Has to come before showPane(), which makes the model from the preferences.
    ASSERT_TRUE(preferences.set(PreferenceKey::interfaceLanguage, rawValue(GetParam())));
    const QString suffix = GetParam() == InterfaceLanguage::arabic ? u"-arabic"_s : QString();
    AskPane &pane = showPane(true);
    EXPECT_TRUE(matchesReferenceScreenshot(
        host->grab().toImage(), u"Settings/SettingsWindow/Screenshots"_s, u"ask-pane"_s + suffix));
    pane.reviewButton()->click();
    // Lets the layout settle on the changed text before the second picture is taken.
    processPendingEvents();
    EXPECT_TRUE(matchesReferenceScreenshot(host->grab().toImage(),
        u"Settings/SettingsWindow/Screenshots"_s, u"ask-pane-withdrawn"_s + suffix));
}

INSTANTIATE_TEST_SUITE_P(Languages, AskPaneScreenshotsDesktopTest,
    testing::Values(InterfaceLanguage::english, InterfaceLanguage::arabic),
    [](const testing::TestParamInfo<InterfaceLanguage> &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ from each other.
        return info.param == InterfaceLanguage::arabic ? "Arabic" : "English";
    });

} // namespace
