/*
 * Turns a processing result and what became of its delivery into the texts and flags of a copy
 * panel, and tracks the outcome of copying. `of` settles the variant once; the button titles are
 * derived from it later, at each call. The copy state is kept apart from the content, so
 * rebuilding the content does not lose it.
 */
#include "Panels/TranscriptResultContent.h"

#include "Localization/L10n.h"
#include "TextProcessing/RightToLeftText.h"
#include "TextProcessing/TranslationTargetLanguage.h"

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using Variant = TranscriptResultVariant;

// No language counts as not right-to-left, so a successful translation that names no target aligns
// to the leading edge.
bool isRightToLeftLanguage(std::optional<TranslationTargetLanguage> language)
{
    static const QStringList codes {u"ar"_s, u"he"_s, u"fa"_s, u"ur"_s};
    return language && codes.contains(rawValue(*language));
}

} // namespace

TranscriptResultContent TranscriptResultContent::of(
    const TranscriptResultPresentation &presentation)
{
    const TextProcessingResult &result = presentation.result;
    const TextProcessingMetadata &metadata = result.metadata;
    const bool translation = isTranslation(metadata.operation);

    TranscriptResultContent content;
    // A processing failure outranks the delivery: its description is shown even when a delivery
    // failure message is present too.
    if (result.failure) {
        content.variant = Variant::processingFailed;
        content.title = L10n::string(u"transcript_result.translation_failed");
        content.titleSymbol = u"exclamationmark.triangle"_s;
        content.notInsertedReason = localizedDescription(*result.failure);
    } else {
        content.variant = translation ? Variant::translationNotInserted : Variant::textNotInserted;
        content.title = L10n::string(translation ? u"transcript_result.translation_title"
                                                 : u"transcript_result.copy_title");
        content.titleSymbol = presentation.deliveryFailureMessage
            ? u"exclamationmark.triangle"_s
            : u"info.circle"_s;
        content.notInsertedReason = presentation.deliveryFailureMessage;
    }
    if (metadata.targetLanguage) {
        content.targetLabel = L10n::format(
            u"translation.target_label", {localizedName(*metadata.targetLanguage)});
    }
    // U+2068 and U+2069 open and close a first-strong isolate: an Arabic result inside an English
    // sentence keeps its own order and leaves the quotation marks in place.
    const QString isolated = QChar(0x2068) + result.text + QChar(0x2069);
    content.quotedText = L10n::format(u"transcript_result.quoted_text", {isolated});
    // The target language decides for a successful translation, so an Arabic one that opens with a
    // Latin name still counts as right-to-left.
    content.rightToLeft = translation && metadata.outcome == TextProcessingOutcome::success
        ? isRightToLeftLanguage(metadata.targetLanguage)
        : isRightToLeftText(result.text);
    content.historyNotSaved = presentation.historySaveResult
        && *presentation.historySaveResult != HistorySaveResult::persisted;
    return content;
}

QString TranscriptResultContent::copyTitle(bool copied) const
{
    if (copied)
        return L10n::string(u"common.copied");
    switch (variant) {
    case Variant::processingFailed:
        return L10n::string(u"transcript_result.copy_source");
    case Variant::translationNotInserted:
        return L10n::string(u"transcript_result.copy_translation");
    case Variant::textNotInserted:
        break;
    }
    return L10n::string(u"common.copy");
}

QString TranscriptResultContent::copyAndCloseTitle() const
{
    switch (variant) {
    case Variant::processingFailed:
        return L10n::string(u"transcript_result.copy_source_and_close");
    case Variant::translationNotInserted:
        return L10n::string(u"transcript_result.copy_translation_and_close");
    case Variant::textNotInserted:
        break;
    }
    return L10n::string(u"transcript_result.copy_and_close");
}

void TranscriptResultCopyState::copyResult(
    bool thenClose, const std::function<bool()> &onCopy, const std::function<void()> &onClose)
{
    if (closing)
        return;
    // Each attempt overwrites both flags: a failure after a success takes the "copied" title back.
    const bool succeeded = onCopy();
    copied = succeeded;
    copyFailed = !succeeded;
    if (succeeded && thenClose) {
        // Set before the call, so a copy requested from within `onClose` is already refused.
        closing = true;
        onClose();
    }
}

} // namespace Quillo
