#pragma once

#include "Audio/RecordingArchiveResult.h"
#include "History/HistorySafeError.h"
#include "History/HistorySaveResult.h"
#include "TextProcessing/TextProcessingConfiguration.h"
#include "TextProcessing/TextProcessingMetadata.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace Quillo {

// One entry of the history kept with the account, as a session hands it over.
struct CloudHistoryRecordDraft
{
    QUuid sessionID;
    QString text;
    QString sourceText;
    std::optional<QString> sourceApplication;
    TextProcessingMetadata metadata;
    TextProcessingConfiguration configuration;
    bool failed = false;
    // None for a delivered entry with its recording.
    std::optional<HistorySafeError> safeError;
    // The recording; its file belongs to the history from then on.
    std::optional<RecordingArchiveResult> archive;
};

// The history as a dictation sees it: whether it keeps the session, and where the session's
// entry and recording go. Main thread only.
class DictationHistoryStoring
{
public:
    using SaveSettled = std::function<void(HistorySaveResult)>;

    virtual ~DictationHistoryStoring() = default;

    // A local history always keeps entries; one kept with the account only while signed in with
    // a known retention that is not 0 days.
    virtual bool isStorageEnabled() const = 0;
    virtual bool isCloudBacked() const = 0;
    // The account's retention is known and is not 0 days.
    virtual bool keepsCloudRecords() const = 0;
    // Notes that the session's entry is being written; false when it already was, so that one
    // session never leaves two entries.
    virtual bool markSessionAttempted(const QUuid &sessionID) = 0;
    virtual HistorySaveResult saveLocalRecord(const QString &text,
        const std::optional<QString> &sourceApplication, const QUuid &sessionID,
        const TextProcessingMetadata &metadata)
        = 0;
    // Needs a signed-in account; queues the entry and its recording for upload. `settled` (when
    // set) is told what became of the entry once, at once or when its files are written.
    virtual void saveCloudRecord(const CloudHistoryRecordDraft &record, SaveSettled settled) = 0;
    // Removes a recording the history does not keep; a failure is ignored.
    virtual void discardFile(const QUrl &file) = 0;
    // Shown on the history page.
    virtual void showErrorMessage(const QString &message) = 0;
};

} // namespace Quillo
