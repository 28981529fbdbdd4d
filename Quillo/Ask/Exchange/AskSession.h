#pragma once

#include "Ask/AskFailure.h"
#include "Ask/AskInput.h"
#include "Ask/AskResult.h"
#include "Ask/Exchange/AskSelectionContext.h"
#include "Backend/AskGenerating.h"
#include "Support/TaskHandle.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace Quillo {

// The one Ask exchange of the application, from the captured selection to the written-back
// result: begin (the selection), submit (the spoken instruction, a request to the backend), an
// answer or a failure, retries of retryable failures, and at most one write-back of a write
// action into the captured selection. An exchange is identified by the id of the voice session
// that began it; every asynchronous step publishes only while that id is still the current one
// and its task was not cancelled, so a reset or a newer exchange silently wins over a late
// outcome. Published values each have their change signal. Main thread only.
class AskSession final : public QObject
{
    Q_OBJECT

public:
    explicit AskSession(std::shared_ptr<AskGenerating> client, QObject *parent = nullptr);
    ~AskSession() override;

    // Forgets the exchange and cancels a running write-back. A request under way runs on, and
    // its outcome is dropped.
    void reset();
    void begin(const QUuid &exchangeID, AskSelectionContext context);
    // Sends the instruction with the captured selection. A blank or over-long instruction or
    // selection publishes its failure without a request. False when nothing was published: no
    // exchange, a generation running, or the exchange replaced or the task cancelled meanwhile.
    QCoro::Task<bool> submit(
        QString instruction, QString sessionToken, QString languageCode, std::stop_token token);
    // Sends the kept input again; false as for submit, and when no retry is offered.
    QCoro::Task<bool> retry(QString sessionToken, std::stop_token token);
    // Starts the write-back of the current result when `exchangeID` is the current exchange and
    // canApply() holds; the outcome is published.
    void apply(const QUuid &exchangeID);

    // Whether the rest of the application lets a write-back start or go on; pushed by the model.
    void setWriteBackAllowed(bool allowed);
    // Asks the target again whether it can still be written; a check still running is left to
    // finish. The answer shows in canApply().
    void refreshTargetValidity();

    bool canRetry() const;
    // A write action not yet attempted, nothing running, and a target that answered valid at its
    // last check.
    bool canApply() const;
    // A result or a failure to show.
    bool hasContent() const { return m_result || m_failure; }

    std::optional<QUuid> id() const { return m_id; }
    const std::optional<AskSelectionContext> &context() const { return m_context; }
    const std::optional<AskInput> &input() const { return m_input; }
    // Trimmed.
    const QString &instruction() const { return m_instruction; }
    const std::optional<AskResult> &result() const { return m_result; }
    std::optional<AskFailure> failure() const { return m_failure; }
    bool isGenerating() const { return m_isGenerating; }
    bool isApplying() const { return m_isApplying; }
    bool applyAttempted() const { return m_applyAttempted; }
    bool applied() const { return m_applied; }
    std::optional<AskFailure> applyFailure() const { return m_applyFailure; }
    bool isTargetValid() const { return m_isTargetValid; }

Q_SIGNALS:
    void idChanged();
    void contextChanged();
    void inputChanged();
    void instructionChanged();
    void resultChanged();
    void failureChanged();
    void isGeneratingChanged();
    void isApplyingChanged();
    void applyAttemptedChanged();
    void appliedChanged();
    void applyFailureChanged();
    void isTargetValidChanged();

private:
    QCoro::Task<bool> generate(QUuid exchangeID, QString sessionToken, std::stop_token token);
    static QCoro::Task<> writeBack(TaskTarget<AskSession> self, QUuid exchangeID,
        std::shared_ptr<AskInsertionTarget> target, QString text);
    static QCoro::Task<> checkTarget(
        TaskTarget<AskSession> self, QUuid exchangeID, std::shared_ptr<AskInsertionTarget> target);
    bool isCurrent(const QUuid &exchangeID) const { return m_id == exchangeID; }

    const std::shared_ptr<AskGenerating> client;
    TaskHandle applyTask;
    TaskHandle validityTask;
    bool writeBackAllowed = false;

    std::optional<QUuid> m_id;
    std::optional<AskSelectionContext> m_context;
    std::optional<AskInput> m_input;
    QString m_instruction;
    std::optional<AskResult> m_result;
    std::optional<AskFailure> m_failure;
    bool m_isGenerating = false;
    bool m_isApplying = false;
    bool m_applyAttempted = false;
    bool m_applied = false;
    std::optional<AskFailure> m_applyFailure;
    bool m_isTargetValid = false;
};

} // namespace Quillo
