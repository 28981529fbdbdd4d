#pragma once

#include "Ask/DictationSessionKind.h"
#include "Dictation/DictationDeliveryOutcome.h"
#include "History/HistorySaveResult.h"
#include "Shortcuts/ShortcutAction.h"
#include "Support/Result.h"
#include "TextProcessing/CloudTextProcessingError.h"
#include "TextProcessing/TextProcessingConfiguration.h"
#include "TextProcessing/TextProcessingResult.h"

#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace Quillo {

// Holds the one dictation session that may exist at a time and is the single judge of whether a
// session is still current: every asynchronous step of a dictation asks it after each await and
// drops its result when the answer is no. Main thread only.
//
// Once a session is committed for delivery a cancel can no longer drop it; only end() clears it.
class DictationSessionCoordinator final
{
public:
    struct Snapshot
    {
        QUuid id;
        // Frozen when the session begins; later preference changes do not reach it.
        TextProcessingConfiguration configuration;
        DictationSessionKind kind = DictationSessionKind::dictation;
        // The account token, only between the start sequence and the commit.
        std::optional<QString> authToken;

        bool operator==(const Snapshot &) const = default;
    };

    // Inserts the text into the target captured at the start of the session. Fails with a
    // cancellation or with the localized description of the insertion error.
    using InsertionStep = std::function<QCoro::Task<std::optional<Failure<QString>>>(
        QString text, std::stop_token token)>;
    // Saves the delivered result to the history; never fails. None while the entry waits for its
    // recording: its outcome comes later.
    using HistorySave = std::function<std::optional<HistorySaveResult>(const QUuid &sessionID,
        const TextProcessingResult &result, const std::optional<QString> &applicationName)>;
    // A cancellation means the session is no longer the caller's; never shown to the user.
    using DeliveryResult = Result<DictationDeliveryOutcome, Failure<CloudTextProcessingError>>;

    DictationSessionCoordinator() = default;
    DictationSessionCoordinator(const DictationSessionCoordinator &) = delete;
    DictationSessionCoordinator &operator=(const DictationSessionCoordinator &) = delete;

    const std::optional<Snapshot> &snapshot() const { return m_snapshot; }
    bool hasCommitted() const { return m_hasCommitted; }

    // The new session's id; nothing while a session exists (the caller treats that as a session
    // already running).
    std::optional<QUuid> begin(TextProcessingConfiguration configuration, ShortcutAction action);
    // Sets or wipes the session's token; only while that session is current and uncommitted.
    // Whether it was written.
    bool setAuthToken(const QUuid &sessionID, std::optional<QString> token);
    bool isCurrent(const QUuid &sessionID) const;
    // Drops an uncommitted session; false when there is none or it is already committed.
    bool cancel();
    // Marks the session as delivered and wipes its token. A cancellation when the task was
    // cancelled or the session is no longer current or already committed.
    [[nodiscard]] std::optional<Cancellation> commit(
        const QUuid &sessionID, const std::stop_token &token);
    void end();

    // Commits the session and inserts its text (when there is an insertion step), or leaves it
    // for the copy panel. Writes the history entry at most once, after the insertion has returned
    // or failed, and not at all for a session that stopped being current meanwhile. An empty text
    // fails with `emptyResponse` before anything is committed.
    QCoro::Task<DeliveryResult> deliver(TextProcessingResult result, QUuid sessionID,
        std::optional<QString> applicationName, InsertionStep insertionStep,
        HistorySave historySave, std::stop_token token);

private:
    std::optional<Snapshot> m_snapshot;
    bool m_hasCommitted = false;
};

} // namespace Quillo
