#pragma once

#include "TextProcessing/TextProcessingOperation.h"
#include "TextProcessing/TextProcessingOutcome.h"
#include "TextProcessing/TranslationTargetLanguage.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace Quillo {

// What was done to a session's text; stored with its history entry.
struct TextProcessingMetadata
{
    TextProcessingOperation operation = TextProcessingOperation::original;
    // Present exactly for translation operations.
    std::optional<TranslationTargetLanguage> targetLanguage;
    TextProcessingOutcome outcome = TextProcessingOutcome::success;

    // Whether operation, target and outcome fit together. Invalid metadata is never saved and
    // counts as absent when read.
    bool isValid() const;

    // "Translated to <language>" style caption of a translated history entry; nothing for
    // other entries.
    std::optional<QString> historyTranslationLabel() const;

    // Reads the stored form: the operation's raw value, the target's code (absent without a
    // target; "zh-Hans" is read as "zh") and the outcome's raw value. Nothing when a string does
    // not parse or the combination is invalid.
    static std::optional<TextProcessingMetadata> fromStoredForm(
        QStringView operation, std::optional<QStringView> targetCode, QStringView outcome);

    bool operator==(const TextProcessingMetadata &) const = default;
};

} // namespace Quillo
