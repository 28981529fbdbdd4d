#pragma once

#include "TextProcessing/TranslationTargetLanguage.h"
#include "TextProcessing/WritingStyle.h"

namespace Quillo {

// What a session asks of the text processing, frozen when the session starts.
struct TextProcessingConfiguration
{
    WritingStyle style;
    // True for a session started by the translation shortcut.
    bool translationEnabled = false;
    // The user's current target; it only counts when translationEnabled is true.
    TranslationTargetLanguage targetLanguage = TranslationTargetLanguage::english;
    bool removeTrailingPeriod = false;

    bool operator==(const TextProcessingConfiguration &) const = default;
};

} // namespace Quillo
