#pragma once

#include "Ask/DictationSessionKind.h"
#include "Ask/Exchange/AskSelectionContext.h"
#include "Dictation/DictationPhase.h"
#include "TextProcessing/DictationProcessingStep.h"
#include "TextProcessing/TranslationTargetLanguage.h"

#include <QSize>
#include <QString>

#include <optional>

namespace Quillo {

class AppModel;

// The Ask status word of the voice bar and the status item, in the interface language:
// "ask.connecting" while connecting; while finishing "ask.generating" when the answer is being
// generated, else "ask.finalizing"; "ask.title" in every other phase.
QString askStatusTitle(const DictationPhase &phase, bool answerGenerating);

// What the voice bar shows at one moment.
enum class VoiceBarContent {
    nothing,
    audioDeviceNotice,
    askBar,
    connecting,
    listening,
    // Finishing: "voice.thinking", or "voice.translating" while translating.
    thinking,
    translating,
    inserted,
    failed,
};

// The model's values that decide the voice bar's presentation and size.
struct VoiceBarState
{
    DictationPhase phase;
    std::optional<QString> audioDeviceNotice;
    std::optional<TranslationTargetLanguage> activeTranslationTarget;
    std::optional<DictationProcessingStep> processingStep;
    std::optional<QString> microphoneSourceNotice;
    // The device's name within the notice: what the pill shortens when the notice is too long.
    QString microphoneSourceDeviceName;
    DictationSessionKind sessionKind = DictationSessionKind::dictation;
    // Of the Ask session: whether its answer is being generated, and the selection it captured.
    bool askGenerating = false;
    std::optional<AskSelectionContext> askSelection;

    static VoiceBarState of(const AppModel &model);

    // An audio-device notice overrides everything; an Ask session has its own bar while it
    // runs; otherwise the phase decides.
    VoiceBarContent content() const;
    // The microphone in use, above the content: only while listening without a device notice.
    bool showsMicrophoneSourcePill() const;
    // The height of the content's frame: its shape and a margin of 8 on every side for the
    // shape's shadow.
    int contentHeight() const;
    // The panel's size: the content's frame, and the microphone-source pill (36 high, 8 above the
    // content) when it shows.
    QSize panelSize() const;
    // The Ask bar's status word.
    QString askStatusTitle() const;
    // The Ask bar's line under its status row while connecting or listening: the captured
    // selection, or "ask.selection.none" without one; none while finishing.
    std::optional<QString> askSelectionLine() const;

    // The five values the panel's size follows as they change: all but the session kind, which
    // is read when one of them changes, and the Ask session's values, which never change the size.
    VoiceBarState sizingValues() const
    {
        VoiceBarState values = *this;
        values.sessionKind = DictationSessionKind::dictation;
        values.askGenerating = false;
        values.askSelection.reset();
        return values;
    }

    bool operator==(const VoiceBarState &) const = default;
};

} // namespace Quillo
