#pragma once

#include "Ask/AskFailure.h"
#include "Support/Result.h"

#include <QString>

namespace Quillo {

// What one Ask request sends. Lengths count Unicode scalars.
struct AskInput
{
    static constexpr int maximumInstructionLength = 4000;
    static constexpr int maximumSelectionLength = 16000;

    // Trimmed; never empty.
    QString instruction;
    // Exactly as captured; empty when nothing was selected.
    QString selection;
    QString interfaceLanguage;

    // Checks, in this order: the trimmed instruction is not empty (noSpeech) and within its
    // limit (inputTooLong), the untrimmed selection within its limit (selectionTooLong). The
    // language code becomes "zh" for "zh-Hans" and "zh-CN", stays when it is an interface
    // language's raw value, and is "en" otherwise.
    static Result<AskInput, AskFailure> make(
        const QString &instruction, const QString &selection, const QString &languageCode);

    bool operator==(const AskInput &) const = default;
};

} // namespace Quillo
