#pragma once

#include "Audio/SystemAudioBehavior.h"
#include "Localization/InterfaceLanguage.h"
#include "Shortcuts/ActionShortcuts.h"
#include "TextProcessing/TranslationTargetLanguage.h"
#include "TextProcessing/WritingStylePreferences.h"

namespace Quillo {

// The user's choices, as one value: what the settings, the status menu and the pages show and
// what the dictation road works with.
struct DictationPreferences
{
    ActionShortcuts shortcuts;
    bool audioCuesEnabled = false;
    SystemAudioBehavior systemAudioBehavior = SystemAudioBehavior::mute;
    InterfaceLanguage interfaceLanguage {};
    WritingStylePreferences writingStyles;
    bool removeTrailingPeriod = false;
    TranslationTargetLanguage translationTargetLanguage {};
    // The user agreed to what Ask sends to the backend.
    bool askConsentAccepted = false;

    bool operator==(const DictationPreferences &) const = default;
};

} // namespace Quillo
