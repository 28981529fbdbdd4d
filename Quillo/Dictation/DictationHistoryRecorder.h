#pragma once

#include "Ask/DictationSessionKind.h"
#include "Audio/RecordingArchiveResult.h"
#include "History/DictationHistoryStoring.h"
#include "TextProcessing/TextProcessingConfiguration.h"
#include "TextProcessing/TextProcessingResult.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

// What a dictation leaves in the history: its delivered result, or a failed entry when it failed
// after its recording. One session never leaves two entries, and a recording the history does not
// take is deleted. Main thread only.
class DictationHistoryRecorder final
{
public:
    // The values of one session that its entry is made from.
    struct Session
    {
        QUuid id;
        DictationSessionKind kind = DictationSessionKind::dictation;
        // Whether the history allowed keeping the session when it started.
        bool storageEnabled = false;
        std::optional<QString> applicationName;
        TextProcessingConfiguration configuration;
        std::optional<RecordingArchiveResult> archive;
    };

    explicit DictationHistoryRecorder(std::shared_ptr<DictationHistoryStoring> history);

    // Gives the session's recording to a use, at once or once its file is complete.
    using RecordingUse = std::function<void(
        std::function<void(const std::optional<RecordingArchiveResult> &recording)> use)>;

    bool isStorageEnabled() const { return history->isStorageEnabled(); }
    // Saves a delivered result with the session's `archive`; `sourceText` is the transcript before
    // processing. None while the entry kept with the account is being written.
    std::optional<HistorySaveResult> saveDelivered(
        const Session &session, const QString &sourceText, const TextProcessingResult &result);
    // The same with a recording that `withRecording` gives: everything but the entry kept with
    // the account is decided at once, and that entry is saved when the recording comes. None
    // while it waits for the recording or for its files to be written: `settled` then gets what
    // became of the entry once it is saved.
    std::optional<HistorySaveResult> saveDelivered(const Session &session,
        const QString &sourceText, const TextProcessingResult &result,
        const RecordingUse &withRecording, std::function<void(HistorySaveResult)> settled);
    // Writes the failed entry of a session whose speech or processing failed, when the history
    // keeps it with the account; `safeError` becomes audioUnavailable without a recording.
    void saveFailed(const Session &session, const QString &text, const QString &sourceText,
        HistorySafeError safeError);
    // Deletes the recording, if there is one.
    void discard(const std::optional<RecordingArchiveResult> &archive);

    // What a failed entry says was done to its text.
    static TextProcessingMetadata failedMetadata(const TextProcessingConfiguration &configuration);

private:
    std::shared_ptr<DictationHistoryStoring> history;
};

} // namespace Quillo
