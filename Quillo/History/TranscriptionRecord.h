#pragma once

#include "History/CloudHistoryStatus.h"
#include "History/CloudHistoryWireTypes.h"
#include "TextProcessing/TextProcessingMetadata.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace Quillo {

// One entry of the dictation history: its text, when it was made, where it was meant to go, how
// it was processed and, for an account's history, the server's view of it. The fifteen stored
// properties are those of the history database's table, in its column order. Shared between the
// store's list and the views by pointer; the store announces changes it makes to one. Main
// thread only.
class TranscriptionRecord final
{
public:
    // A dictation's entry: the metadata is spread over the three processing strings, and every
    // cloud property keeps its default.
    TranscriptionRecord(QUuid id, QString text, QDateTime createdAt,
        std::optional<QString> sourceApplication,
        const std::optional<TextProcessingMetadata> &metadata);
    // The values of a stored row, as they are.
    TranscriptionRecord() = default;

    // A record of the server; an unknown operation reads as correction, and the metadata is
    // stored as read even where it breaks the validity rule.
    static TranscriptionRecord fromCloudItem(const CloudHistoryRecord &item);
    // The metadata of a server record or a queued upload, from the texts the wire carries.
    static TextProcessingMetadata cloudMetadata(
        const QString &operation, const QString &processingOutcome, const QString &targetLanguage);

    QUuid id;
    QString text;
    QDateTime createdAt;
    std::optional<QString> sourceApplication;
    std::optional<QString> processingMode;
    std::optional<QString> targetLanguage;
    std::optional<QString> processingOutcome;
    std::optional<QString> remoteID;
    std::optional<QString> cloudStatus;
    std::optional<QString> safeError;
    std::optional<QString> deviceName;
    std::optional<QString> audioFilename;
    qint64 audioDurationMS = 0;
    qint64 audioBytes = 0;
    bool isPendingUpload = false;

    // The metadata rebuilt from the three strings; nothing when they do not form valid metadata.
    std::optional<TextProcessingMetadata> processingMetadata() const;
    // A successful translation is laid out by its target language, anything else by its text.
    bool isRightToLeft() const;
    // `cloudStatus` read as a status; missing or unknown reads as completed.
    CloudHistoryStatus cloudHistoryStatus() const;
    bool hasRemoteAudio() const;
    // Some character that is not white space or a newline.
    bool hasText() const;

    bool operator==(const TranscriptionRecord &) const = default;

private:
    void setMetadata(const TextProcessingMetadata &metadata);
};

} // namespace Quillo
