/*
 * Decides which combinations of operation, target language and outcome may stand together, and
 * holds stored strings to that rule when they are read back. fromStoredForm parses the three
 * strings first and asks isValid last, so its caller gets a consistent value or nothing.
 */
#include "TextProcessing/TextProcessingMetadata.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

bool TextProcessingMetadata::isValid() const
{
    using Op = TextProcessingOperation;
    using Outcome = TextProcessingOutcome;
    switch (operation) {
    case Op::original:
        return !targetLanguage && outcome == Outcome::success;
    case Op::correction:
    case Op::cleanup:
        return !targetLanguage
            && (outcome == Outcome::success || outcome == Outcome::cleanupFallback);
    case Op::translation:
    case Op::cleanupAndTranslation:
        return targetLanguage
            && (outcome == Outcome::success || outcome == Outcome::translationFailed);
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return false;
}

std::optional<QString> TextProcessingMetadata::historyTranslationLabel() const
{
    // The target is tested as well because isValid is not consulted here and the value is
    // dereferenced below.
    if (!isTranslation(operation) || !targetLanguage)
        return std::nullopt;
    const QStringView key = outcome == TextProcessingOutcome::translationFailed
        ? u"history.translation.failed"
        : u"history.translation.success";
    return L10n::format(key, {localizedName(*targetLanguage)});
}

std::optional<TextProcessingMetadata> TextProcessingMetadata::fromStoredForm(
    QStringView operation, std::optional<QStringView> targetCode, QStringView outcome)
{
    const auto parsedOperation = fromRawValue<TextProcessingOperation>(operation);
    const auto parsedOutcome = fromRawValue<TextProcessingOutcome>(outcome);
    if (!parsedOperation || !parsedOutcome)
        return std::nullopt;
    std::optional<TranslationTargetLanguage> target;
    if (targetCode) {
        target = translationTargetLanguageFromStoredCode(*targetCode);
        // A code that is present but unknown rejects the whole entry: dropped instead, "cleanup"
        // with a bad code would pass isValid as if no target had been stored.
        if (!target)
            return std::nullopt;
    }
    const TextProcessingMetadata metadata {*parsedOperation, target, *parsedOutcome};
    if (!metadata.isValid())
        return std::nullopt;
    return metadata;
}

} // namespace Quillo
