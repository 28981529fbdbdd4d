/*
 * Drives the shell directly, without launching it, and checks three of its decisions: whether it
 * may quit, how it offers URLs to the sign-in, and which signals a main menu command sends. Fakes
 * supply the state, and lists filled by callbacks and signal handlers record what the shell did
 * and in which order.
 */
#include "Composition/ApplicationShell.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/FakeFeedbackDraft.h"
#include "Localization/L10n.h"
#include "Views/PageBlocks/ConfirmationAlert.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

class ApplicationShellTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        AppModelFixture::SetUp();
        model = makeModel();
    }

    // The callback captures the fixture and reads the accepted list at call time, so a test may
    // fill that list before or after making the shell. The shell must not outlive the fixture.
    ApplicationShell makeShell()
    {
        // Takes exactly the URLs it is told to, and notes every one it was offered.
        const auto takeCallback = [this](const QString &url) {
            offered.append(url);
            return accepted.contains(url);
        };
        return ApplicationShell(*model, *dictation, *inputDevices, draft, takeCallback);
    }

    FakeFeedbackDraft draft;
    std::unique_ptr<AppModel> model;
    QStringList accepted;
    QStringList offered;
    int mainWindowShown = 0;
};

TEST_F(ApplicationShellTest, QuittingIsRefusedWhileFeedbackIsSentAndAsksBeforeLosingADraft)
{
    struct Case
    {
        const char *name;
        bool submitting;
        bool draft;
        // The answer given to the discard question; it has no effect in rows where no question is
        // expected.
        bool discardAnswer;
        bool quits;
        bool asked;
    };
    // The second row has a draft as well as a running submission. It expects a refusal without a
    // question, which shows that sending is decided ahead of the draft.
    const Case cases[] = {
        {"nothing to lose", false, false, false, true, false},
        {"feedback being sent", true, true, true, false, false},
        {"draft, keep editing", false, true, false, false, true},
        {"draft, discard", false, true, true, true, true},
    };
    ApplicationShell shell = makeShell();
    const QString question = L10n::string(u"feedback.discard_title");
    for (const Case &c : cases) {
        draft.submitting = c.submitting;
        draft.content = c.draft;
        // A question answered at once goes before each case, so only the case's own can follow
        // it; the case's answer is given ahead only where its question is expected.
        ConfirmationAlert::setNextAnswer(false);
        // Replaces whatever the previous case left as the last question. Without it, a case that
        // asks nothing would still see the discard title of the case before.
        ConfirmationAlert::ask(nullptr, [] {
            return ConfirmationAlert::Question {u"before"_s, {}, {}, {}};
        });
        if (c.asked)
            ConfirmationAlert::setNextAnswer(c.discardAnswer);
        EXPECT_EQ(shell.shouldTerminate(), c.quits) << c.name;
        // In the first case the last question is still the one titled "before", so the comparison
        // gives false, which matches its expectation.
        EXPECT_EQ(ConfirmationAlert::lastQuestion()->title == question, c.asked) << c.name;
    }
}

TEST_F(ApplicationShellTest, TheFirstURLTheSignInTakesEndsTheWalkAndBringsTheWindowForward)
{
    const QString other = u"quillo://elsewhere"_s;
    const QString callback = u"quillo://auth/callback?code=c&state=s"_s;
    const QString later = u"quillo://auth/callback?code=d&state=s"_s;
    // The later URL would be taken too, so its absence from the offered list can only mean that
    // the walk stopped.
    accepted = {callback, later};
    ApplicationShell shell = makeShell();
    QObject::connect(&shell, &ApplicationShell::mainWindowRequested, &shell,
        [this](std::optional<MainSection> section) {
            // Counts requests that name no section; one that asks for a certain page would leave
            // the count alone.
            if (!section)
                ++mainWindowShown;
        });

    shell.openURLs({other});
    EXPECT_EQ(mainWindowShown, 0);

    shell.openURLs({other, callback, later});
    // The list spans both calls: the first entry comes from the refused call, the other two from
    // the second.
    EXPECT_EQ(offered, (QStringList {other, other, callback}));
    EXPECT_EQ(mainWindowShown, 1);
}

TEST_F(ApplicationShellTest, TheMainMenusEntriesBringTheirPageOrTheSettingsForward)
{
    struct Case
    {
        const char *name;
        bool signedIn;
        std::function<void(const MainMenu::Commands &)> choose;
        QStringList shown;
    };
    const Case cases[] = {
        {"history", false, [](const auto &menu) { menu.openHistory(); },
            {u"history"_s, u"refreshHistory"_s, u"refreshVocabulary"_s}},
        {"translation", true, [](const auto &menu) { menu.openTranslation(); },
            {u"translation"_s, u"refreshHistory"_s, u"refreshVocabulary"_s}},
        {"settings, signed in", true, [](const auto &menu) { menu.settings(); }, {u"settings"_s}},
        // The settings need an account: the main window with its sign-in comes forward.
        {"settings, signed out", false, [](const auto &menu) { menu.settings(); },
            {u"mainWindow"_s, u"refreshHistory"_s, u"refreshVocabulary"_s}},
    };
    for (const Case &c : cases) {
        keychain->token = c.signedIn ? u"stored-token"_s : QString();
        model = makeModel();
        // Declared before the shell whose handlers write to it, so it is destroyed after the
        // shell.
        QStringList shown;
        ApplicationShell shell(*model, *dictation, *inputDevices, draft, {});
        QObject::connect(&shell, &ApplicationShell::mainWindowRequested, &shell,
            [&shown](std::optional<MainSection> section) {
                shown.append(section ? rawValue(*section) : u"mainWindow"_s);
            });
        QObject::connect(&shell, &ApplicationShell::settingsRequested, &shell,
            [&shown](std::optional<SettingsDestination>) { shown.append(u"settings"_s); });
        QObject::connect(&shell, &ApplicationShell::historyRefreshRequested, &shell,
            [&shown] { shown.append(u"refreshHistory"_s); });
        QObject::connect(&shell, &ApplicationShell::vocabularyRefreshRequested, &shell,
            [&shown] { shown.append(u"refreshVocabulary"_s); });
        // Sender and handlers share one thread, so each signal is recorded as it is emitted, and
        // the comparison covers the order as well as the set.
        c.choose(shell.mainMenuCommands());
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

} // namespace
