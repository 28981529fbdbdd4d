#include "Composition/LocalDictationRoad.h"

#include "Ask/Exchange/AskSession.h"
#include "Backend/QuilloBackendAskClient.h"
#include "Fakes/AccessibilityGranted.h"
#include "Fakes/EventLoop.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/RealTimeFeeder.h"
#include "Fakes/TextFieldProcess.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/AtspiAskSelectionService.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Linux/EwmhWorkspace.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <memory>

#include <signal.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Kind = DictationPhase::Kind;

// An Ask with Ask switched on and its consent given, from the start of the voice session to the
// answer written back, with the real parts: the selection of a GTK field in another application
// over AT-SPI, the microphone fed through the sound server, the speech service emulator, and the
// development backend's assistant, which answers a selection with its upper-cased rewrite.
class AskRoadDesktopTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(road.preferences.set(PreferenceKey::askAnythingDataConsentVersion, qint64(1)));
        AppModel::Services services = road.services();
        services.askSession = std::make_shared<AskSession>(std::make_shared<QuilloBackendAskClient>(
            road.backend().baseURL(), road.backend().sessionConfiguration()));
        DictationController::Services dictation = road.dictationServices(services);
        dictation.askSelection = std::make_shared<AtspiAskSelectionService>(
            AtspiAskInsertionTarget::Desktop {
                .accessibility = permission,
                .workspace = workspace,
                .focus = focus,
            },
            QCoreApplication::applicationPid());
        addDictationRoad(services, std::move(dictation), true);
        model = std::make_unique<AppModel>(std::move(services));
        model->start();
        ASSERT_TRUE(road.waitUntilReady(*model));
        ASSERT_TRUE(accessibilityGrantedOnceAnswered(*permission));
        ASSERT_TRUE(focus->isListening());
    }

    void TearDown() override
    {
        if (model)
            model->prepareForTermination();
        processPendingEvents();
        model.reset();
        LocalizationFixture::TearDown();
    }

    bool reach(Kind kind)
    {
        return processEventsUntil([&] { return model->dictationState().phase().kind() == kind; });
    }

    bool launch(TextFieldProcess &program)
    {
        const bool inFront = program.start() && program.waitUntilInFront(*workspace, *focus);
        EXPECT_TRUE(inFront) << program.failure().toStdString();
        return inFront;
    }

    // An Ask session from its start to the answer handed over, with an instruction spoken.
    void ask()
    {
        model->startDictation(ShortcutAction::askAnything);
        ASSERT_TRUE(reach(Kind::listening));
        {
            RealTimeFeeder feeder(qEnvironmentVariable("PULSE_MIC_FIFO"), speech, 16000);
            ASSERT_TRUE(processEventsUntil([&] { return feeder.isDone(); }));
        }
        road.clock.advance(1s);
        model->finishDictation();
        ASSERT_TRUE(processEventsUntil([&] { return model->askSession().result().has_value(); }));
        ASSERT_TRUE(reach(Kind::idle));
    }

    LocalDictationRoad road;
    std::shared_ptr<AtspiAccessibilityPermission> permission
        = std::make_shared<AtspiAccessibilityPermission>();
    std::shared_ptr<EwmhWorkspace> workspace = std::make_shared<EwmhWorkspace>();
    std::shared_ptr<AtspiFocusTracker> focus = std::make_shared<AtspiFocusTracker>();
    std::unique_ptr<AppModel> model;
    const QByteArray speech = spokenEnglish(u"Make it loud."_s, 16000);
};

TEST_F(AskRoadDesktopTest, TheAnswerReplacesExactlyTheSelectionOfTheField)
{
    TextFieldProcess program({.toolkit = TextFieldProcess::Toolkit::gtk,
        .field = u"entry"_s,
        .text = u"Grüße 👋 hello 👋 Grüße"_s,
        .selection = std::pair(8, 5)});
    ASSERT_TRUE(launch(program));

    ask();

    const AskSession &session = model->askSession();
    ASSERT_TRUE(session.result());
    EXPECT_EQ(session.context()->text, u"hello"_s);
    ASSERT_TRUE(
        processEventsUntil([&] { return model->canApplyAskResult() && session.canApply(); }));

    model->askSession().apply(*session.id());

    ASSERT_TRUE(processEventsUntil([&] { return session.applied() || session.applyFailure(); }));
    EXPECT_EQ(session.applyFailure(), std::nullopt);
    EXPECT_EQ(
        program.state().value_or(QJsonObject())[u"text"_s].toString(), u"Grüße 👋 HELLO 👋 Grüße"_s);
}

// An application in front that no longer answers on the accessibility bus (a frozen editor) holds
// no shortcut: Escape while its selection is captured ends the start, and a dictation starts next.
TEST_F(AskRoadDesktopTest, EscapeWhileAFrozenApplicationIsCapturedLetsADictationStart)
{
    TextFieldProcess program({.toolkit = TextFieldProcess::Toolkit::gtk,
        .field = u"entry"_s,
        .text = u"frozen"_s,
        .selection = std::pair(0, 6)});
    ASSERT_TRUE(launch(program));
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGSTOP), 0);
    const auto thaw = qScopeGuard([&] { ::kill(pid_t(program.processId()), SIGCONT); });

    model->startDictation(ShortcutAction::askAnything);
    processPendingEvents();
    EXPECT_EQ(model->dictationState().phase().kind(), Kind::idle) << "still capturing";
    model->cancelDictation();
    model->startDictation(ShortcutAction::dictation);

    EXPECT_TRUE(reach(Kind::connecting));
    EXPECT_EQ(model->dictationState().sessionKind(), DictationSessionKind::dictation);
    model->cancelDictation();
}

TEST_F(AskRoadDesktopTest, AnAnswerThatReplacesNothingGoesToThePanel)
{
    TextFieldProcess program({.toolkit = TextFieldProcess::Toolkit::gtk,
        .field = u"entry"_s,
        .text = u"kept"_s,
        .selection = std::pair(4, 0)});
    ASSERT_TRUE(launch(program));
    std::vector<bool> panel;
    QObject::connect(model.get(), &AppModel::askResultVisibilityRequested, model.get(),
        [&panel](bool visible) { panel.push_back(visible); });

    ask();

    const AskSession &session = model->askSession();
    ASSERT_TRUE(session.result());
    EXPECT_EQ(session.result()->action, AskAction::answer);
    EXPECT_TRUE(session.result()->markdown.startsWith(u"**You asked:**"_s));
    EXPECT_FALSE(session.canApply());
    // The start puts an earlier answer away, then this one comes up.
    EXPECT_EQ(panel, (std::vector {false, true}));
    EXPECT_EQ(program.state().value_or(QJsonObject())[u"text"_s].toString(), u"kept"_s);
}

} // namespace
