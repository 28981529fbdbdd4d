/*
 * Checks when two dictation phases count as equal and which localized text each phase shows. A
 * failed phase carries a message that takes part in the comparison, while its status text comes
 * from the same key whatever the message says.
 */
#include "Dictation/DictationPhase.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(DictationPhaseTest, FailedPhasesAreEqualOnlyWithEqualMessages)
{
    EXPECT_EQ(DictationPhase::failed(u"No speech"_s), DictationPhase::failed(u"No speech"_s));
    EXPECT_NE(DictationPhase::failed(u"No speech"_s), DictationPhase::failed(u"Offline"_s));
    // An empty message does not turn a failure into another phase: the kind is compared as well as
    // the text.
    EXPECT_NE(DictationPhase::idle(), DictationPhase::failed(QString()));
    EXPECT_NE(DictationPhase::inserted(), DictationPhase::failed(QString()));
    EXPECT_EQ(DictationPhase(), DictationPhase::idle());
    EXPECT_NE(DictationPhase::connecting(), DictationPhase::listening());
    EXPECT_EQ(DictationPhase::failed(u"x"_s).message(), u"x"_s);
}

TEST(DictationPhaseTest, StatusTextComesFromThePhaseKey)
{
    const std::pair<DictationPhase, QStringView> phases[] = {
        {DictationPhase::idle(), u"dictation.status.ready"},
        {DictationPhase::connecting(), u"dictation.status.connecting"},
        {DictationPhase::listening(), u"dictation.status.listening"},
        {DictationPhase::finishing(), u"dictation.status.finishing"},
        {DictationPhase::inserted(), u"dictation.status.inserted"},
        {DictationPhase::failed(u"The microphone is unavailable."_s), u"dictation.status.failed"},
        {DictationPhase::failed(QString()), u"dictation.status.failed"},
    };
    for (const auto &[phase, key] : phases) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_EQ(phase.statusText(), L10n::string(key));
        // Guards against a key without a translation, where both sides of the check above could be
        // the bare key and still match.
        EXPECT_NE(phase.statusText(), key.toString());
    }
}

} // namespace
