#pragma once

#include "History/CloudHistoryStatus.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Quillo {

// The values the history exchanges with the backend's history routes. Dates travel as RFC 3339
// date-times without fractions; UUIDs are written in upper case and read in either case.

// The account's history settings as the server reports them; any day count decodes, and only
// the store decides whether it names a retention.
struct CloudHistoryPreferences
{
    qint64 retentionDays = 0;
    qint64 hardDeleteDays = 0;

    bool operator==(const CloudHistoryPreferences &) const = default;
};

// One history record as the server returns it.
struct CloudHistoryRecord
{
    // The server's id; it names the record in the record routes and the audio address.
    QString id;
    // The id the client uploaded the record with (the local entry's id).
    QUuid clientRecordID;
    QDateTime occurredAt;
    QString sourceApplication;
    QString sourceText;
    QString text;
    QString operation;
    // A language code, or empty.
    QString targetLanguage;
    QString processingOutcome;
    CloudHistoryStatus status = CloudHistoryStatus::completed;
    QString safeError;
    QString deviceName;
    // Empty when the server holds no audio.
    QString audioFilename;
    qint64 audioDurationMS = 0;
    qint64 audioBytes = 0;
    QDateTime updatedAt;

    bool operator==(const CloudHistoryRecord &) const = default;
};

// The metadata of one record to upload: the "metadata" part of the upload, and the stored form
// of a queued upload in the outbox.
struct CloudHistoryUpload
{
    QUuid clientRecordID;
    QDateTime occurredAt;
    QString sourceApplication;
    QString sourceText;
    QString text;
    QString operation;
    QString style;
    QString customInstruction;
    QString targetLanguage;
    QString processingOutcome;
    CloudHistoryStatus status = CloudHistoryStatus::completed;
    QString safeError;
    bool removeTrailingPeriod = false;
    qint64 audioDurationMS = 0;
    qint64 audioBytes = 0;
    QString audioSHA256;
    QString installationID;
    QString deviceName;
    QString platform;
    QString appVersion;
    QString osVersion;

    bool operator==(const CloudHistoryUpload &) const = default;
};

// One queued upload as the outbox keeps it.
struct PendingHistoryUpload
{
    CloudHistoryUpload payload;
    // The queued recording's file name inside the account folder; none without audio.
    std::optional<QString> audioFilename;

    bool operator==(const PendingHistoryUpload &) const = default;
};

// One page of the records listing.
struct CloudHistoryPage
{
    QList<CloudHistoryRecord> items;
    bool hasMore = false;

    bool operator==(const CloudHistoryPage &) const = default;
};

} // namespace Quillo
