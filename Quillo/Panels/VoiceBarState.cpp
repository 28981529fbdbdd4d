/*
 * Turns a snapshot of the model into what the voice bar shows and how large its panel is. The
 * snapshot is taken once from the model, and every later answer is computed from its values alone,
 * so equal states give equal content and sizes. Content and size are decided separately but by the
 * same precedence: a device notice first, then a running Ask session, then the phase. A change to
 * one of these decisions has to be carried into the others.
 */
#include "Panels/VoiceBarState.h"

#include "App/AppModel.h"
#include "Ask/Exchange/AskSession.h"
#include "Localization/L10n.h"

#include <algorithm>

namespace Quillo {

namespace {

using Phase = DictationPhase::Kind;

constexpr int microphoneSourceExtension = 44;
constexpr int microphoneSourceMinimumWidth = 376;

// The phases in which a session is under way. Idle, inserted and failed are not among them, so an
// Ask session in those phases gets the same content as dictation.
bool isRunning(Phase phase)
{
    return phase == Phase::connecting || phase == Phase::listening || phase == Phase::finishing;
}

// The content's frame by phase, before any notice or pill.
QSize baseSize(const VoiceBarState &state)
{
    // The heights returned here have to agree with contentHeight(), which repeats them for the
    // same phases: 88 and 66 for Ask, 58 for failed, otherwise 50.
    const bool ask = state.sessionKind == DictationSessionKind::askAnything;
    switch (state.phase.kind()) {
    case Phase::idle:
        return {132, 50};
    case Phase::connecting:
        return ask ? QSize(376, 88) : QSize(108, 50);
    case Phase::listening:
        if (ask)
            return {376, 88};
        return state.activeTranslationTarget ? QSize(194, 50) : QSize(132, 50);
    case Phase::finishing:
        if (ask)
            return {376, 66};
        return state.processingStep == DictationProcessingStep::translating ? QSize(144, 50)
                                                                            : QSize(108, 50);
    case Phase::inserted:
        return {60, 50};
    case Phase::failed:
        return {372, 58};
    }
    return {132, 50};
}

} // namespace

QString askStatusTitle(const DictationPhase &phase, bool answerGenerating)
{
    switch (phase.kind()) {
    case Phase::connecting:
        return L10n::string(u"ask.connecting");
    case Phase::finishing:
        return L10n::string(answerGenerating ? u"ask.generating" : u"ask.finalizing");
    default:
        return L10n::string(u"ask.title");
    }
}

// Copies the values out of the model, so the result does not follow later changes and a new
// snapshot is needed to see them.
VoiceBarState VoiceBarState::of(const AppModel &model)
{
    const DictationState &dictation = model.dictationState();
    return {
        .phase = dictation.phase(),
        .audioDeviceNotice = model.audioNotices().audioDeviceNotice(),
        .activeTranslationTarget = dictation.activeTranslationTarget(),
        .processingStep = dictation.processingStep(),
        .microphoneSourceNotice = model.audioNotices().microphoneSourceNotice(),
        .microphoneSourceDeviceName = model.audioNotices().microphoneSourceDeviceName(),
        .sessionKind = dictation.sessionKind(),
        .askGenerating = model.askSession().isGenerating(),
        .askSelection = model.askSession().context(),
    };
}

QString VoiceBarState::askStatusTitle() const
{
    return Quillo::askStatusTitle(phase, askGenerating);
}

std::optional<QString> VoiceBarState::askSelectionLine() const
{
    // No value means that the line is absent, which differs from the text shown when nothing was
    // selected.
    if (phase.kind() != Phase::connecting && phase.kind() != Phase::listening)
        return std::nullopt;
    return askSelection ? askSelection->statusText() : L10n::string(u"ask.selection.none");
}

VoiceBarContent VoiceBarState::content() const
{
    // Tested before the phase, so a notice replaces even a running Ask bar.
    if (audioDeviceNotice)
        return VoiceBarContent::audioDeviceNotice;
    if (sessionKind == DictationSessionKind::askAnything && isRunning(phase.kind()))
        return VoiceBarContent::askBar;
    switch (phase.kind()) {
    case Phase::idle:
        return VoiceBarContent::nothing;
    case Phase::connecting:
        return VoiceBarContent::connecting;
    case Phase::listening:
        return VoiceBarContent::listening;
    case Phase::finishing:
        return processingStep == DictationProcessingStep::translating ? VoiceBarContent::translating
                                                                      : VoiceBarContent::thinking;
    case Phase::inserted:
        return VoiceBarContent::inserted;
    case Phase::failed:
        return VoiceBarContent::failed;
    }
    return VoiceBarContent::nothing;
}

bool VoiceBarState::showsMicrophoneSourcePill() const
{
    return microphoneSourceNotice && phase.kind() == Phase::listening && !audioDeviceNotice;
}

// Leaves out the microphone pill, which adds to the panel's height but not to the content's. An
// Ask session that has failed or inserted falls through to the common heights, 58 and 50.
int VoiceBarState::contentHeight() const
{
    if (audioDeviceNotice)
        return 66;
    if (sessionKind == DictationSessionKind::askAnything) {
        if (phase.kind() == Phase::connecting || phase.kind() == Phase::listening)
            return 88;
        if (phase.kind() == Phase::finishing)
            return 66;
    }
    return phase.kind() == Phase::failed ? 58 : 50;
}

QSize VoiceBarState::panelSize() const
{
    // Returns before the pill is considered, which never shows beside a device notice.
    if (audioDeviceNotice)
        return {492, 66};
    QSize size = baseSize(*this);
    // The pill adds height and sets a least width. Plain listening grows from 132 x 50 to 376 x
    // 94, while an Ask bar, already 376 wide, only grows from 88 to 132 in height.
    if (showsMicrophoneSourcePill()) {
        size.setHeight(size.height() + microphoneSourceExtension);
        size.setWidth(std::max(size.width(), microphoneSourceMinimumWidth));
    }
    return size;
}

} // namespace Quillo
