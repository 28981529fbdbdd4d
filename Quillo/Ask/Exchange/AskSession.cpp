/*
 * Drives an exchange through generation and write-back with coroutines that share the session's
 * published fields. begin starts from a full reset, submit builds the input that generate sends
 * and retry reuses, and apply hands the result's text to the captured target. State can change
 * during a co_await, so each step carries the id it started with and compares it with the current
 * one before publishing its outcome. The running flags refuse overlapping work.
 */
#include "Ask/Exchange/AskSession.h"

#include "Support/Publish.h"
#include "Support/Unicode.h"

#include <QPointer>

#include <utility>
#include <variant>

namespace Quillo {

namespace {

// What a request that produced no answer shows; none for a cancellation.
std::optional<AskFailure> shownFailure(const AskGenerationFailure &failure)
{
    if (std::holds_alternative<Cancellation>(failure))
        return std::nullopt;
    if (const auto *askFailure = std::get_if<AskFailure>(&failure))
        return *askFailure;
    // Whatever else the variant holds is shown as a network failure, so the user is told
    // something.
    return AskFailure::network;
}

} // namespace

AskSession::AskSession(std::shared_ptr<AskGenerating> client, QObject *parent)
    : QObject(parent), client(std::move(client))
{ }

AskSession::~AskSession() = default;

void AskSession::reset()
{
    // Without an id, isCurrent is false for every exchange, so a coroutine that resumes later
    // drops its outcome.
    publish(*this, m_id, std::nullopt, &AskSession::idChanged);
    // Write-back and validity check are held by handles and given up here; a generation has no
    // handle and is only outdated by the id.
    applyTask = {};
    validityTask = {};
    publish(*this, m_context, std::nullopt, &AskSession::contextChanged);
    publish(*this, m_input, std::nullopt, &AskSession::inputChanged);
    publish(*this, m_instruction, QString(), &AskSession::instructionChanged);
    publish(*this, m_result, std::nullopt, &AskSession::resultChanged);
    publish(*this, m_failure, std::nullopt, &AskSession::failureChanged);
    publish(*this, m_applyFailure, std::nullopt, &AskSession::applyFailureChanged);
    publish(*this, m_isGenerating, false, &AskSession::isGeneratingChanged);
    publish(*this, m_isApplying, false, &AskSession::isApplyingChanged);
    publish(*this, m_applyAttempted, false, &AskSession::applyAttemptedChanged);
    publish(*this, m_applied, false, &AskSession::appliedChanged);
    publish(*this, m_isTargetValid, false, &AskSession::isTargetValidChanged);
}

void AskSession::begin(const QUuid &exchangeID, AskSelectionContext context)
{
    reset();
    // The capture keeps a target only when it answered valid.
    const bool hasTarget = context.target != nullptr;
    publish(*this, m_id, exchangeID, &AskSession::idChanged);
    // The context is moved from here, so hasTarget had to be read before.
    publish(*this, m_context, std::move(context), &AskSession::contextChanged);
    publish(*this, m_isTargetValid, hasTarget, &AskSession::isTargetValidChanged);
}

QCoro::Task<bool> AskSession::submit(
    QString instruction, QString sessionToken, QString languageCode, std::stop_token token)
{
    if (!m_id || !m_context || m_isGenerating)
        co_return false;
    // Published before the input is checked, so a refused instruction can still be read beside its
    // failure.
    publish(*this, m_instruction, Unicode::trimmed(instruction), &AskSession::instructionChanged);
    auto input = AskInput::make(instruction, m_context->text, languageCode);
    if (!input) {
        publish(*this, m_failure, input.error(), &AskSession::failureChanged);
        // True though no request was sent: the failure just published is an outcome.
        co_return true;
    }
    publish(*this, m_input, std::move(input.value()), &AskSession::inputChanged);
    // The id is copied into generate's frame, so a reset during the wait cannot change what it is
    // compared with.
    co_return co_await generate(*m_id, std::move(sessionToken), std::move(token));
}

QCoro::Task<bool> AskSession::retry(QString sessionToken, std::stop_token token)
{
    if (!canRetry() || !m_id)
        co_return false;
    co_return co_await generate(*m_id, std::move(sessionToken), std::move(token));
}

QCoro::Task<bool> AskSession::generate(
    QUuid exchangeID, QString sessionToken, std::stop_token token)
{
    if (!m_input)
        co_return false;
    // Set before the wait, so a second submit or retry made meanwhile is refused.
    publish(*this, m_isGenerating, true, &AskSession::isGeneratingChanged);
    publish(*this, m_failure, std::nullopt, &AskSession::failureChanged);
    publish(*this, m_result, std::nullopt, &AskSession::resultChanged);

    // The session may be destroyed during the wait: self then turns null, and the local copy of
    // the client keeps it alive until the call completes.
    const QPointer<AskSession> self(this);
    const std::shared_ptr<AskGenerating> generator = client;
    auto answer = co_await generator->askAssistant(*m_input, std::move(sessionToken), token);
    // A late outcome is dropped: the reset or the exchange that replaced this one has already
    // set isGenerating.
    if (!self || token.stop_requested() || !isCurrent(exchangeID))
        co_return false;
    if (answer) {
        publish(*this, m_result, std::move(answer.value()), &AskSession::resultChanged);
    } else {
        const std::optional<AskFailure> failure = shownFailure(answer.error());
        if (!failure)
            co_return false;
        publish(*this, m_failure, failure, &AskSession::failureChanged);
    }
    // Cleared after the outcome is stored, so whoever reacts to the end finds the result or
    // failure in place.
    publish(*this, m_isGenerating, false, &AskSession::isGeneratingChanged);
    co_return true;
}

bool AskSession::canRetry() const
{
    // A first submit refused by AskInput::make leaves no input, so there is nothing to send again.
    return m_failure && isRetryable(*m_failure) && m_input && !m_isGenerating && !m_isApplying;
}

bool AskSession::canApply() const
{
    // Only reset clears applyAttempted, so one attempt, even a failed one, uses up the exchange's
    // write-back.
    return m_result && isWrite(m_result->action) && !m_applyAttempted && !m_isGenerating
        && !m_isApplying && m_context && m_context->target && m_isTargetValid;
}

void AskSession::setWriteBackAllowed(bool allowed)
{
    // Not part of the exchange: reset leaves it alone, and a running write-back reads it again
    // through shouldContinue.
    writeBackAllowed = allowed;
}

void AskSession::apply(const QUuid &exchangeID)
{
    // writeBackAllowed is no part of canApply, so canApply can hold while this call does nothing.
    if (!isCurrent(exchangeID) || !canApply() || !writeBackAllowed)
        return;
    publish(*this, m_isApplying, true, &AskSession::isApplyingChanged);
    // Set before the task starts, so a repeated call already fails canApply.
    publish(*this, m_applyAttempted, true, &AskSession::applyAttemptedChanged);
    // Target and text are copied, since a reset clears the context and result they come from.
    applyTask = TaskHandle::start(this,
        [exchangeID, target = m_context->target, text = m_result->replacementText](
            TaskTarget<AskSession> self) {
            return writeBack(std::move(self), exchangeID, target, text);
        });
}

QCoro::Task<> AskSession::writeBack(TaskTarget<AskSession> self, QUuid exchangeID,
    std::shared_ptr<AskInsertionTarget> target, QString text)
{
    const auto shouldContinue = [self, exchangeID] {
        return self && self->isCurrent(exchangeID) && self->writeBackAllowed;
    };
    const auto failure = co_await target->insert(text, shouldContinue, self.stopToken());
    // Permission is not asked again: once insert has answered, its outcome is published even if
    // writing was disallowed meanwhile.
    if (!self || !self->isCurrent(exchangeID))
        co_return;
    if (failure) {
        const auto *askFailure = std::get_if<AskFailure>(&*failure);
        if (!askFailure)
            co_return;
        publish(*self, self->m_applyFailure, *askFailure, &AskSession::applyFailureChanged);
    } else {
        publish(*self, self->m_applied, true, &AskSession::appliedChanged);
    }
    publish(*self, self->m_isApplying, false, &AskSession::isApplyingChanged);
    // Comes last because this coroutine is the very task the handle holds.
    self->applyTask.detach();
}

void AskSession::refreshTargetValidity()
{
    if (!m_id || !m_context || !m_context->target || !validityTask.isFinished())
        return;
    validityTask = TaskHandle::start(
        this, [exchangeID = *m_id, target = m_context->target](TaskTarget<AskSession> self) {
            return checkTarget(std::move(self), exchangeID, target);
        });
}

QCoro::Task<> AskSession::checkTarget(
    TaskTarget<AskSession> self, QUuid exchangeID, std::shared_ptr<AskInsertionTarget> target)
{
    // canApply answers from the previous check until this one ends; a valid answer can also
    // restore a target found invalid earlier.
    const bool valid = co_await target->checkValidity();
    if (self && self->isCurrent(exchangeID))
        publish(*self, self->m_isTargetValid, valid, &AskSession::isTargetValidChanged);
}

} // namespace Quillo
