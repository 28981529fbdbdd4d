/*
 * Converts history entries between their stored strings and typed values. Entries from a dictation
 * and from the server both go through the main constructor, which spreads the metadata over three
 * optional strings; processingMetadata() puts it together again on request. The layout direction
 * builds on that rebuilt metadata and falls back to the text itself.
 */
#include "History/TranscriptionRecord.h"

#include "Support/Unicode.h"
#include "TextProcessing/RightToLeftText.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Server records carry an absent value as empty text; here it becomes nullopt, so it is later
// stored as NULL and not as an empty string.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

bool isRightToLeftLanguage(TranslationTargetLanguage language)
{
    const QString code = rawValue(language);
    return code == u"ar"_s || code == u"he"_s || code == u"fa"_s || code == u"ur"_s;
}

} // namespace

TranscriptionRecord::TranscriptionRecord(QUuid id, QString text, QDateTime createdAt,
    std::optional<QString> sourceApplication, const std::optional<TextProcessingMetadata> &metadata)
    : id(id)
    , text(std::move(text))
    , createdAt(std::move(createdAt))
    , sourceApplication(std::move(sourceApplication))
{
    if (metadata)
        setMetadata(*metadata);
}

// Leaves targetLanguage alone when the metadata has none. That is enough because only the
// constructor calls this, while the field is still unset.
void TranscriptionRecord::setMetadata(const TextProcessingMetadata &metadata)
{
    processingMode = rawValue(metadata.operation);
    processingOutcome = rawValue(metadata.outcome);
    if (metadata.targetLanguage)
        targetLanguage = rawValue(*metadata.targetLanguage);
}

TextProcessingMetadata TranscriptionRecord::cloudMetadata(
    const QString &operation, const QString &processingOutcome, const QString &targetLanguage)
{
    TextProcessingMetadata metadata;
    // Read before the outcome, because the meaning of "failed" below depends on the operation.
    metadata.operation = fromRawValue<TextProcessingOperation>(operation).value_or(
        TextProcessingOperation::correction);
    // "translation_failed" counts as a failed translation whatever the operation, while plain
    // "failed" becomes translationFailed for a translation and cleanupFallback otherwise. Any
    // other text, the empty one included, reads as success.
    if (processingOutcome == u"translation_failed"_s)
        metadata.outcome = TextProcessingOutcome::translationFailed;
    else if (processingOutcome == u"failed"_s)
        metadata.outcome = isTranslation(metadata.operation)
            ? TextProcessingOutcome::translationFailed
            : TextProcessingOutcome::cleanupFallback;
    else
        metadata.outcome = TextProcessingOutcome::success;
    if (!targetLanguage.isEmpty())
        metadata.targetLanguage = translationTargetLanguageFromStoredCode(targetLanguage);
    return metadata;
}

TranscriptionRecord TranscriptionRecord::fromCloudItem(const CloudHistoryRecord &item)
{
    // The client's id becomes the entry's id, and the server's own id is kept apart in remoteID.
    // isPendingUpload keeps its default of false.
    TranscriptionRecord record(item.clientRecordID, item.text, item.occurredAt,
        nonEmpty(item.sourceApplication),
        cloudMetadata(item.operation, item.processingOutcome, item.targetLanguage));
    record.remoteID = item.id;
    record.cloudStatus = rawValue(item.status);
    record.safeError = nonEmpty(item.safeError);
    record.deviceName = item.deviceName;
    record.audioFilename = nonEmpty(item.audioFilename);
    record.audioDurationMS = item.audioDurationMS;
    record.audioBytes = item.audioBytes;
    return record;
}

std::optional<TextProcessingMetadata> TranscriptionRecord::processingMetadata() const
{
    if (!processingMode || !processingOutcome)
        return std::nullopt;
    // The view points into targetLanguage and is used only within this call.
    std::optional<QStringView> target;
    if (targetLanguage)
        target = QStringView(*targetLanguage);
    return TextProcessingMetadata::fromStoredForm(*processingMode, target, *processingOutcome);
}

bool TranscriptionRecord::isRightToLeft() const
{
    const auto metadata = processingMetadata();
    // A successful translation into "ar" is right-to-left even if its text is just "OK". With
    // outcome translationFailed the same entry is judged by the text "OK" alone.
    if (metadata && isTranslation(metadata->operation)
        && metadata->outcome == TextProcessingOutcome::success && metadata->targetLanguage)
        return isRightToLeftLanguage(*metadata->targetLanguage);
    return isRightToLeftText(text);
}

CloudHistoryStatus TranscriptionRecord::cloudHistoryStatus() const
{
    if (!cloudStatus)
        return CloudHistoryStatus::completed;
    return fromRawValue<CloudHistoryStatus>(*cloudStatus).value_or(CloudHistoryStatus::completed);
}

bool TranscriptionRecord::hasRemoteAudio() const
{
    // The check for an empty name matters for entries read from the database, which are taken as
    // stored; fromCloudItem() already turns an empty name into none.
    return remoteID && audioFilename && !audioFilename->isEmpty();
}

bool TranscriptionRecord::hasText() const
{
    return !Unicode::trimmed(text).isEmpty();
}

} // namespace Quillo
