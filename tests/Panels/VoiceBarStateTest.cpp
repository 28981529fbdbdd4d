/*
 * Builds VoiceBarState values by hand and checks what is derived from them: the panel size, the
 * one content shown, the microphone pill and the texts of Ask sessions. state() sets phase and
 * session kind, with() adds target, step and notices, and the tables compare the derived values
 * case by case. An audio-device notice takes the place of the phase's own content, and the
 * microphone notice counts only while listening. The Ask tests then separate values that change
 * texts from values that may change the size.
 */
#include "Panels/VoiceBarState.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Content = VoiceBarContent;
using Kind = DictationSessionKind;
using Step = DictationProcessingStep;

constexpr auto german = TranslationTargetLanguage::german;

// Target, step, notices and Ask values keep their defaults.
VoiceBarState state(DictationPhase phase, Kind kind = Kind::dictation)
{
    VoiceBarState values;
    values.phase = std::move(phase);
    values.sessionKind = kind;
    return values;
}

// Works on its own copy and overwrites all four fields, so an omitted argument clears a value
// instead of keeping the one passed in.
VoiceBarState with(VoiceBarState values, std::optional<TranslationTargetLanguage> target,
    std::optional<Step> step = {}, std::optional<QString> microphone = {},
    std::optional<QString> deviceNotice = {})
{
    values.activeTranslationTarget = target;
    values.processingStep = step;
    values.microphoneSourceNotice = std::move(microphone);
    values.audioDeviceNotice = std::move(deviceNotice);
    return values;
}

TEST(VoiceBarStateTest, PanelSizeFollowsPhaseSessionKindTargetStepAndNotices)
{
    const QString mic = u"Microphone: USB"_s;
    const QString notice = u"The microphone was disconnected."_s;
    const auto listening = DictationPhase::listening();
    const auto finishing = DictationPhase::finishing();
    struct Case
    {
        const char *name;
        VoiceBarState values;
        QSize size;
    };
    // Among the finishing steps only translating widens the panel, from 108 to 144. The microphone
    // notice adds 44 to the listening height, 50 to 94 for dictation and 88 to 132 for Ask, and
    // the width is then 376 with or without a target. While connecting or finishing it changes
    // nothing. The device notice gives 492 by 66 even with a target and a microphone notice set,
    // and even while idle.
    const Case cases[] = {
        {"idle", state(DictationPhase::idle()), {132, 50}},
        {"connecting", state(DictationPhase::connecting()), {108, 50}},
        {"listening", state(listening), {132, 50}},
        {"listening with a target", with(state(listening), german), {194, 50}},
        {"finishing", state(finishing), {108, 50}},
        {"finishing, finalizing", with(state(finishing), {}, Step::finalizing), {108, 50}},
        {"finishing, cleaning", with(state(finishing), {}, Step::cleaning), {108, 50}},
        {"finishing, delivering", with(state(finishing), {}, Step::delivering), {108, 50}},
        {"finishing, translating", with(state(finishing), german, Step::translating), {144, 50}},
        {"inserted", state(DictationPhase::inserted()), {60, 50}},
        {"failed", state(DictationPhase::failed(u"No speech"_s)), {372, 58}},
        {"Ask connecting", state(DictationPhase::connecting(), Kind::askAnything), {376, 88}},
        {"Ask listening", state(listening, Kind::askAnything), {376, 88}},
        {"Ask finishing", state(finishing, Kind::askAnything), {376, 66}},
        {"Ask inserted", state(DictationPhase::inserted(), Kind::askAnything), {60, 50}},
        {"audio-device notice", with(state(listening), german, {}, mic, notice), {492, 66}},
        {"audio-device notice while idle", with(state(DictationPhase::idle()), {}, {}, {}, notice),
            {492, 66}},
        {"listening with the microphone", with(state(listening), {}, {}, mic), {376, 94}},
        {"translating with the microphone", with(state(listening), german, {}, mic), {376, 94}},
        {"Ask listening with the microphone",
            with(state(listening, Kind::askAnything), {}, {}, mic), {376, 132}},
        {"connecting with the microphone", with(state(DictationPhase::connecting()), {}, {}, mic),
            {108, 50}},
        {"finishing with the microphone", with(state(finishing), {}, {}, mic), {108, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.values.panelSize(), c.size);
    }
}

TEST(VoiceBarStateTest, OnePresentationAtATimeWithTheMicrophoneOnlyWhileListening)
{
    const QString mic = u"Microphone: USB"_s;
    const QString notice = u"The microphone was disconnected."_s;
    struct Case
    {
        const char *name;
        VoiceBarState values;
        Content content;
        int contentHeight;
        bool microphonePill;
    };
    // The content height leaves out the pill: listening with a microphone stays at 50 here
    // although its panel is 94 high. Ask has its own bar only while connecting, listening or
    // finishing; its inserted, failed and idle phases look like those of a dictation. The
    // microphone notice is set in several cases, to show that only plain listening turns it into a
    // pill.
    const Case cases[] = {
        {"idle", state(DictationPhase::idle()), Content::nothing, 50, false},
        {"connecting", with(state(DictationPhase::connecting()), {}, {}, mic), Content::connecting,
            50, false},
        {"listening", with(state(DictationPhase::listening()), {}, {}, mic), Content::listening, 50,
            true},
        {"thinking", state(DictationPhase::finishing()), Content::thinking, 50, false},
        {"translating", with(state(DictationPhase::finishing()), german, Step::translating),
            Content::translating, 50, false},
        {"inserted", state(DictationPhase::inserted()), Content::inserted, 50, false},
        {"failed", with(state(DictationPhase::failed(u"x"_s)), {}, {}, mic), Content::failed, 58,
            false},
        {"notice over listening", with(state(DictationPhase::listening()), {}, {}, mic, notice),
            Content::audioDeviceNotice, 66, false},
        {"notice over Ask",
            with(state(DictationPhase::connecting(), Kind::askAnything), {}, {}, {}, notice),
            Content::audioDeviceNotice, 66, false},
        {"Ask connecting", state(DictationPhase::connecting(), Kind::askAnything), Content::askBar,
            88, false},
        {"Ask finishing", state(DictationPhase::finishing(), Kind::askAnything), Content::askBar,
            66, false},
        {"Ask inserted", state(DictationPhase::inserted(), Kind::askAnything), Content::inserted,
            50, false},
        {"Ask failed", state(DictationPhase::failed(u"x"_s), Kind::askAnything), Content::failed,
            58, false},
        {"Ask idle", state(DictationPhase::idle(), Kind::askAnything), Content::nothing, 50, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.values.content(), c.content);
        EXPECT_EQ(c.values.contentHeight(), c.contentHeight);
        EXPECT_EQ(c.values.showsMicrophoneSourcePill(), c.microphonePill);
    }
}

TEST(VoiceBarStateTest, TheAskBarNamesTheSelectionWhileTheInstructionIsSpoken)
{
    // The text counts as 7 characters: five letters, a space and the emoji. The emoji takes two
    // UTF-16 units, so the length of the QString would give 8.
    const AskSelectionContext selected {
        u"Grüße 👋"_s, AskSelectionContext::Availability::selected, {}};
    const AskSelectionContext unreadable {{}, AskSelectionContext::Availability::unavailable, {}};
    struct Case
    {
        const char *name;
        DictationPhase phase;
        std::optional<AskSelectionContext> selection;
        std::optional<QString> line;
    };
    // A selection not captured yet reads the same as none, while one that can't be read has its
    // own text. When finishing there is no line even though a selection is set, because the
    // instruction has already been spoken.
    const Case cases[] = {
        {"connecting without a capture", DictationPhase::connecting(), {},
            L10n::string(u"ask.selection.none")},
        {"listening with a selection", DictationPhase::listening(), selected,
            L10n::format(u"ask.selection.count", {u"7"_s})},
        {"listening, unreadable", DictationPhase::listening(), unreadable,
            L10n::string(u"ask.selection.unavailable")},
        {"finishing", DictationPhase::finishing(), selected, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VoiceBarState values = state(c.phase, Kind::askAnything);
        values.askSelection = c.selection;
        EXPECT_EQ(values.askSelectionLine(), c.line);
    }
}

TEST(VoiceBarStateTest, TheAskSessionsValuesNeverResizeThePanel)
{
    VoiceBarState values = state(DictationPhase::finishing(), Kind::askAnything);
    VoiceBarState generating = values;
    generating.askGenerating = true;
    // Even a default context differs from the unset optional in values, so this alone makes the
    // two states unequal.
    generating.askSelection = AskSelectionContext {};
    // Shows first that comparison does see the Ask fields; otherwise the equal sizing values below
    // would prove nothing.
    EXPECT_NE(generating, values);
    EXPECT_EQ(generating.sizingValues(), values.sizingValues());
    EXPECT_EQ(generating.askStatusTitle(), L10n::string(u"ask.generating"));
    EXPECT_EQ(values.askStatusTitle(), L10n::string(u"ask.finalizing"));
}

TEST(VoiceBarStateTest, TheAskStatusTitleNamesWhatTheSessionWaitsFor)
{
    // Generating matters only while finishing, where it changes the title from finalizing to
    // generating. Connecting keeps its own title with either value, and an inserted result returns
    // to the plain title even with generating set.
    const struct
    {
        DictationPhase phase;
        bool generating;
        const char16_t *key;
    } cases[] {
        {DictationPhase::idle(), false, u"ask.title"},
        {DictationPhase::connecting(), false, u"ask.connecting"},
        {DictationPhase::connecting(), true, u"ask.connecting"},
        {DictationPhase::listening(), false, u"ask.title"},
        {DictationPhase::finishing(), false, u"ask.finalizing"},
        {DictationPhase::finishing(), true, u"ask.generating"},
        {DictationPhase::inserted(), true, u"ask.title"},
        {DictationPhase::failed(u"No speech"_s), false, u"ask.title"},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.phase.statusText().toStdString());
        SCOPED_TRACE(testCase.generating);
        EXPECT_EQ(askStatusTitle(testCase.phase, testCase.generating), L10n::string(testCase.key));
        // A key without a text comes back as the key itself, on both sides of the comparison
        // above, which would then still pass. Only this check notices the missing text.
        EXPECT_FALSE(askStatusTitle(testCase.phase, testCase.generating).startsWith(u"ask."_s))
            << "every status word has its English text";
    }
}

} // namespace
