#pragma once

#include "Backend/FeedbackSubmitting.h"
#include "Settings/Feedback/FeedbackAttachment.h"
#include "Settings/FeedbackDraft.h"
#include "Support/TaskHandle.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

class Pasteboard;

// The feedback window's draft: the text, the attached files, the account it is sent from, one
// status message and the submission in flight. The draft lives in memory only. Files are read
// off the interface thread when they are added and again, to prove them unchanged, when they are
// sent. Every outcome of a task applies only while the draft is the one it began with
// (`revision`). Main thread only.
class FeedbackPresentation final
    : public QObject
    , public FeedbackDraft
{
    Q_OBJECT

public:
    using SubmissionResult = Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>;
    // Sends the trimmed description with its uploads.
    using Submit = std::function<QCoro::Task<SubmissionResult>(QString, QList<FeedbackUpload>)>;

    FeedbackPresentation(
        std::shared_ptr<Pasteboard> pasteboard, Submit submit, QObject *parent = nullptr);
    ~FeedbackPresentation() override;

    const QString &text() const { return m_text; }
    // Every write, also of the same text, clears the message.
    void setText(const QString &text);
    const QList<FeedbackAttachment> &attachments() const { return m_attachments; }
    const QString &accountEmail() const { return m_accountEmail; }
    const std::optional<QString> &messageKey() const { return m_messageKey; }
    bool isSubmitting() const override { return m_isSubmitting; }
    // Picked files are being read.
    bool isAddingAttachments() const { return m_isAddingAttachments; }

    // Trimmed text or an attachment that would be lost.
    bool hasContent() const override;
    // The trimmed description's length in Unicode scalars, as the feedback client counts it.
    int descriptionLength() const;
    bool isDescriptionValid() const;
    bool canCopy() const;
    bool canSubmit() const;
    bool canAddAttachments() const;
    qint64 totalAttachmentBytes() const;

    // Discards the draft and any submission or reading in flight.
    void reset() override;
    // A draft never passes from one account to another: another address discards it.
    void setAccountEmail(const QString &email) override;
    void clearAccount() override;
    void copyDraft();
    // Reads and checks the picked files, all or none, skipping files already attached.
    void addAttachments(const QStringList &paths);
    void removeAttachment(const QString &path);
    void submit();

Q_SIGNALS:
    void textChanged();
    void attachmentsChanged();
    void accountEmailChanged();
    void messageKeyChanged();
    void submittingChanged();
    void addingAttachmentsChanged();

private:
    static QCoro::Task<> runSubmission(TaskTarget<FeedbackPresentation> self, int revision,
        QString description, QList<FeedbackAttachment> attachments);
    void setMessageKey(const std::optional<QString> &key);
    void setAttachments(const QList<FeedbackAttachment> &attachments);
    void setSubmitting(bool submitting);
    void setAddingAttachments(bool adding);
    void finishSubmission(const std::optional<QString> &messageKey);

    std::shared_ptr<Pasteboard> pasteboard;
    Submit submitFeedback;
    QString m_text;
    QList<FeedbackAttachment> m_attachments;
    QString m_accountEmail;
    std::optional<QString> m_messageKey;
    bool m_isSubmitting = false;
    bool m_isAddingAttachments = false;
    int revision = 0;
    TaskHandle submissionTask;
    TaskHandle addTask;
};

} // namespace Quillo
