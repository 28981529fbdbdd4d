/*
 * Keeps at most one session and takes it from begin() through commit to end(). Every step names
 * its session by id, so work started for an earlier one is turned away once another has begun.
 * deliver() commits but does not end the session: begin() keeps refusing until end() is called.
 */
#include "Dictation/DictationSessionCoordinator.h"

#include "TextProcessing/TextProcessingOutcome.h"

#include <utility>
#include <variant>

namespace Quillo {

std::optional<QUuid> DictationSessionCoordinator::begin(
    TextProcessingConfiguration configuration, ShortcutAction action)
{
    if (m_snapshot)
        return std::nullopt;
    const auto kind = action == ShortcutAction::askAnything ? DictationSessionKind::askAnything
                                                            : DictationSessionKind::dictation;
    m_snapshot = Snapshot {QUuid::createUuid(), std::move(configuration), kind, std::nullopt};
    m_hasCommitted = false;
    return m_snapshot->id;
}

bool DictationSessionCoordinator::setAuthToken(const QUuid &sessionID, std::optional<QString> token)
{
    // The commit wiped the token, so a late write must not bring it back.
    if (!isCurrent(sessionID) || m_hasCommitted)
        return false;
    m_snapshot->authToken = std::move(token);
    return true;
}

bool DictationSessionCoordinator::isCurrent(const QUuid &sessionID) const
{
    return m_snapshot && m_snapshot->id == sessionID;
}

bool DictationSessionCoordinator::cancel()
{
    if (!m_snapshot || m_hasCommitted)
        return false;
    end();
    return true;
}

std::optional<Cancellation> DictationSessionCoordinator::commit(
    const QUuid &sessionID, const std::stop_token &token)
{
    // An empty return means the commit succeeded; a second commit of the same session is refused
    // here.
    if (token.stop_requested() || !isCurrent(sessionID) || m_hasCommitted)
        return Cancellation {};
    m_hasCommitted = true;
    m_snapshot->authToken.reset();
    return std::nullopt;
}

void DictationSessionCoordinator::end()
{
    m_snapshot.reset();
    m_hasCommitted = false;
}

QCoro::Task<DictationSessionCoordinator::DeliveryResult> DictationSessionCoordinator::deliver(
    TextProcessingResult result, QUuid sessionID, std::optional<QString> applicationName,
    InsertionStep insertionStep, HistorySave historySave, std::stop_token token)
{
    // Checked before the text, so a stale session with an empty result gives a cancellation, not
    // emptyResponse.
    if (token.stop_requested() || !isCurrent(sessionID) || m_hasCommitted)
        co_return Cancellation {};
    if (result.text.isEmpty())
        co_return CloudTextProcessingError::emptyResponse;

    // A failed translation has nothing worth inserting: it only goes to the history and the
    // copy panel.
    const bool insertable = result.metadata.outcome != TextProcessingOutcome::translationFailed;
    // Committed before the insertion is awaited: from here cancel() returns false and a second
    // deliver() is refused.
    if (commit(sessionID, token))
        co_return Cancellation {};
    if (!insertable || !insertionStep) {
        // Saved first, because the next statement moves the result away.
        const auto saved = historySave(sessionID, result, applicationName);
        co_return DictationDeliveryOutcome::copy(
            {std::move(result), saved, std::nullopt, sessionID});
    }

    const auto failure = co_await insertionStep(result.text, token);
    // The commit flag is this call's own by now, so only the stop and the id are asked again.
    if (token.stop_requested() || !isCurrent(sessionID))
        co_return Cancellation {};
    if (!failure) {
        historySave(sessionID, result, applicationName);
        co_return DictationDeliveryOutcome::inserted();
    }
    // A cancelled insertion leaves no history entry; past this check the failure holds the message
    // for the copy panel.
    if (isCancellation(*failure))
        co_return Cancellation {};
    const auto saved = historySave(sessionID, result, applicationName);
    co_return DictationDeliveryOutcome::copy(
        {std::move(result), saved, std::get<QString>(*failure), sessionID});
}

} // namespace Quillo
