/*
 * Checks the text statusItemText() gives for a model as the session kind and phase change. A table
 * sets both directly on the dictation state, and a submission left running then shows that
 * generating an answer outranks the phase.
 */
#include "Panels/StatusItem.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using StatusItemTextTest = AppModelFixture;

TEST_F(StatusItemTextTest, AnAskSessionIsNamedByItsStatusWordAndAnyOtherByItsPhase)
{
    const auto model = makeModel();
    const struct
    {
        DictationSessionKind kind;
        DictationPhase phase;
        QString text;
    } cases[] {
        {DictationSessionKind::dictation, DictationPhase::idle(), u"Quillo"_s},
        {DictationSessionKind::dictation, DictationPhase::listening(),
            DictationPhase::listening().statusText()},
        {DictationSessionKind::askAnything, DictationPhase::connecting(),
            L10n::string(u"ask.connecting")},
        {DictationSessionKind::askAnything, DictationPhase::listening(),
            L10n::string(u"ask.title")},
        {DictationSessionKind::askAnything, DictationPhase::finishing(),
            L10n::string(u"ask.finalizing")},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        dictation->state().setSessionKind(testCase.kind);
        setPhase(testCase.phase);
        EXPECT_EQ(statusItemText(*model), testCase.text);
    }

    // Finishing while the answer is being generated.
    askSession->begin(QUuid::createUuid(), {});
    // The state still holds the last case, an ask session that is finishing, so only the running
    // submission turns the text from ask.finalizing to ask.generating.
    std::stop_source stop;
    RunningTask<bool> submitted(
        askSession->submit(u"Shorten it"_s, u"token"_s, u"en"_s, stop.get_token()));
    ASSERT_TRUE(askSession->isGenerating());
    EXPECT_EQ(statusItemText(*model), L10n::string(u"ask.generating"));
    // The stop comes before the wait, so that the wait does not depend on an answer arriving.
    stop.request_stop();
    submitted.wait();
}

} // namespace
