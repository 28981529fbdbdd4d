#pragma once

#include "Ask/DictationSessionKind.h"
#include "Dictation/DictationPhase.h"
#include "TextProcessing/DictationProcessingStep.h"
#include "TextProcessing/TranslationTargetLanguage.h"

#include <QSize>
#include <QString>

#include <optional>

namespace Quillo {

class AppModel;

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
    DictationSessionKind sessionKind = DictationSessionKind::dictation;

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
    // The five values the panel's size follows as they change: all but the session kind,
    // which is read when one of them changes.
    VoiceBarState withoutSessionKind() const
    {
        VoiceBarState values = *this;
        values.sessionKind = DictationSessionKind::dictation;
        return values;
    }

    bool operator==(const VoiceBarState &) const = default;
};

} // namespace Quillo
