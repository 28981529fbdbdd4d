/*
 * Keeps one draft and runs its two background tasks, reading picked files and submitting. Each
 * task starts with copies of what it needs, leaves the file work to the global thread pool, and
 * compares the revision it began with to the current one before it changes the draft. The setters
 * pass through publish, which ties each field to its change signal. The two busy flags keep the
 * tasks apart: nothing is submitted while files are read, and no files are added during a
 * submission.
 */
#include "Settings/Feedback/FeedbackPresentation.h"

#include "Platform/Pasteboard.h"
#include "Support/Publish.h"
#include "Support/Unicode.h"
#include "Support/WorkerTask.h"

#include <QSet>
#include <QThreadPool>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using LoadResult
    = Result<QList<std::pair<FeedbackAttachment, FeedbackUpload>>, FeedbackAttachmentError>;
using UploadsResult = Result<QList<FeedbackUpload>, FeedbackAttachmentError>;

// Reads the picked files, all or none, on a worker thread. Not a coroutine itself: a temporary in
// a co_await expression would be destroyed twice by this compiler.
QCoro::Task<LoadResult> loadOffThread(const QStringList &paths)
{
    // The worker gets its own copy of the paths, so it doesn't depend on the caller's list staying
    // alive.
    return runOnWorker<LoadResult>(*QThreadPool::globalInstance(), [paths]() -> LoadResult {
        QList<std::pair<FeedbackAttachment, FeedbackUpload>> batch;
        for (const QString &path : paths) {
            auto loaded = FeedbackAttachment::load(path);
            // The first failure ends the batch and drops what was loaded: if the second of three
            // files fails, the third is not read.
            if (!loaded)
                return loaded.error();
            batch.append(std::move(loaded).value());
        }
        return batch;
    });
}

// Reads every attachment again on a worker thread, proving each unchanged; all or none.
QCoro::Task<UploadsResult> prepareUploadsOffThread(const QList<FeedbackAttachment> &attachments)
{
    return runOnWorker<UploadsResult>(
        *QThreadPool::globalInstance(), [attachments]() -> UploadsResult {
            QList<FeedbackUpload> prepared;
            for (const FeedbackAttachment &attachment : attachments) {
                auto upload = attachment.makeUpload();
                // One failing file fails the whole preparation, so a submission never goes out
                // with part of its attachments.
                if (!upload)
                    return upload.error();
                prepared.append(std::move(upload).value());
            }
            return prepared;
        });
}

} // namespace

FeedbackPresentation::FeedbackPresentation(
    std::shared_ptr<Pasteboard> pasteboard, Submit submit, QObject *parent)
    : QObject(parent), pasteboard(std::move(pasteboard)), submitFeedback(std::move(submit))
{ }

FeedbackPresentation::~FeedbackPresentation() = default;

void FeedbackPresentation::setText(const QString &text)
{
    publish(*this, m_text, text, &FeedbackPresentation::textChanged);
    setMessageKey(std::nullopt);
}

bool FeedbackPresentation::hasContent() const
{
    return !Unicode::trimmed(m_text).isEmpty() || !m_attachments.isEmpty();
}

int FeedbackPresentation::descriptionLength() const
{
    // QString counts UTF-16 units, so an emoji stored as a surrogate pair would count as two
    // there; as a scalar it counts once.
    return Unicode::scalarCount(Unicode::trimmed(m_text));
}

bool FeedbackPresentation::isDescriptionValid() const
{
    const int length = descriptionLength();
    // Both ends are allowed: one scalar is enough, and a text exactly at the limit can still be
    // sent.
    return length >= 1 && length <= maximumFeedbackDescriptionLength;
}

bool FeedbackPresentation::canCopy() const
{
    return isDescriptionValid() && !m_isSubmitting;
}

bool FeedbackPresentation::canSubmit() const
{
    // Unlike copying, sending needs an account. It also waits for a running read, because submit
    // takes the attachment list as it stands and would leave those files out.
    return isDescriptionValid() && !m_accountEmail.isEmpty() && !m_isSubmitting
        && !m_isAddingAttachments;
}

bool FeedbackPresentation::canAddAttachments() const
{
    // This only asks whether there is room for one more file; addAttachments checks the count
    // again, since one choice can bring several.
    return !m_isSubmitting && !m_isAddingAttachments
        && m_attachments.size() < maximumFeedbackUploadCount;
}

qint64 FeedbackPresentation::totalAttachmentBytes() const
{
    qint64 total = 0;
    for (const FeedbackAttachment &attachment : m_attachments)
        total += attachment.byteCount;
    return total;
}

void FeedbackPresentation::reset()
{
    // Raised before anything else changes, so a task that resumes later fails its revision check
    // and leaves the new draft alone.
    ++revision;
    submissionTask = {};
    addTask = {};
    publish(*this, m_text, QString(), &FeedbackPresentation::textChanged);
    setMessageKey(std::nullopt);
    setAttachments({});
    // An outdated task returns before it clears its own flag, so both flags are cleared here;
    // otherwise the form would stay busy.
    setSubmitting(false);
    setAddingAttachments(false);
}

void FeedbackPresentation::setAccountEmail(const QString &email)
{
    // Trimmed before the comparison, so surrounding whitespace doesn't pass for another account
    // and discard the draft.
    const QString next = Unicode::trimmed(email);
    if (next == m_accountEmail)
        return;
    // A draft begun with no account is kept when the first address arrives. Going from one address
    // to another, or to none, resets it before the new address is published.
    if (!m_accountEmail.isEmpty())
        reset();
    publish(*this, m_accountEmail, next, &FeedbackPresentation::accountEmailChanged);
}

void FeedbackPresentation::clearAccount()
{
    // With nothing to clear the revision stays as it is and no signal goes out.
    if (m_accountEmail.isEmpty() && !hasContent() && !m_messageKey && !m_isSubmitting
        && !m_isAddingAttachments)
        return;
    reset();
    publish(*this, m_accountEmail, QString(), &FeedbackPresentation::accountEmailChanged);
}

void FeedbackPresentation::copyDraft()
{
    if (!canCopy())
        return;
    // Only the trimmed text is copied; attachments play no part, and a failed write is reported
    // through the message.
    const bool copied
        = pasteboard->write({{{Pasteboard::plainTextType, Unicode::trimmed(m_text).toUtf8()}}});
    setMessageKey(copied ? u"feedback.copied"_s : u"feedback.copy_failed"_s);
}

void FeedbackPresentation::addAttachments(const QStringList &paths)
{
    if (m_isSubmitting || m_isAddingAttachments)
        return;
    QSet<QString> known;
    for (const FeedbackAttachment &attachment : m_attachments)
        known.insert(attachment.path);
    QStringList kept;
    for (const QString &path : paths) {
        // Paths are compared in standardized form, so different spellings that standardize alike
        // count as one file.
        const QString standardized = FeedbackAttachment::standardizedPath(path);
        if (known.contains(standardized))
            continue;
        // Added to the set at once, so a file listed twice in the same choice is also kept only
        // once.
        known.insert(standardized);
        kept.append(standardized);
    }
    // Duplicates are gone by now, so picking an attached file again takes up no room. Too many
    // files reject the whole choice before any is read.
    if (m_attachments.size() + kept.size() > maximumFeedbackUploadCount) {
        setMessageKey(localizationKey(FeedbackAttachmentError::tooMany));
        return;
    }

    // Set before the task starts, so a second call made during the read returns at the top.
    setAddingAttachments(true);
    const int started = revision;
    addTask = TaskHandle::start(
        this, [kept, started](TaskTarget<FeedbackPresentation> self) -> QCoro::Task<> {
            const LoadResult loaded = co_await loadOffThread(kept);
            // The draft may have been destroyed or reset during the wait, so both are checked
            // before anything is touched.
            if (!self || self->revision != started)
                co_return;
            // Detached before any signal goes out, because a slot could call reset, which assigns
            // over this handle while the coroutine is still running.
            self->addTask.detach();
            self->setAddingAttachments(false);
            if (!loaded) {
                self->setMessageKey(localizationKey(loaded.error()));
                co_return;
            }
            // Size and list are taken after the wait, not before: removeAttachment is allowed
            // during a read, so the list may have become shorter.
            qint64 total = self->totalAttachmentBytes();
            QList<FeedbackAttachment> next = self->m_attachments;
            for (const auto &[attachment, upload] : loaded.value()) {
                total += attachment.byteCount;
                next.append(attachment);
            }
            // A total equal to the limit passes. Above it the whole batch is dropped and the files
            // attached earlier stay.
            if (total > maximumFeedbackUploadsTotalSize) {
                self->setMessageKey(localizationKey(FeedbackAttachmentError::totalTooLarge));
                co_return;
            }
            self->setAttachments(next);
            self->setMessageKey(std::nullopt);
        });
}

void FeedbackPresentation::removeAttachment(const QString &path)
{
    if (m_isSubmitting)
        return;
    const QString standardized = FeedbackAttachment::standardizedPath(path);
    QList<FeedbackAttachment> next = m_attachments;
    next.removeIf(
        [&](const FeedbackAttachment &attachment) { return attachment.path == standardized; });
    setAttachments(next);
    setMessageKey(std::nullopt);
}

void FeedbackPresentation::submit()
{
    if (!canSubmit())
        return;
    setSubmitting(true);
    setMessageKey(std::nullopt);
    // The task works on the revision, the trimmed text and the files of this moment, so later
    // changes don't alter what is sent.
    submissionTask = TaskHandle::start(this,
        [started = revision, description = Unicode::trimmed(m_text), attachments = m_attachments](
            TaskTarget<FeedbackPresentation> self) -> QCoro::Task<> {
            co_await runSubmission(self, started, description, attachments);
        });
}

QCoro::Task<> FeedbackPresentation::runSubmission(TaskTarget<FeedbackPresentation> self,
    int revision, QString description, QList<FeedbackAttachment> attachments)
{
    // The files are checked before anything is sent, so a file that fails ends the submission with
    // the draft intact.
    const UploadsResult uploads = co_await prepareUploadsOffThread(attachments);
    if (!self || self->revision != revision)
        co_return;
    if (!uploads) {
        self->finishSubmission(localizationKey(uploads.error()));
        co_return;
    }

    // Held here, so that the function outlives the call even if the draft goes.
    const Submit submit = self->submitFeedback;
    const SubmissionResult submitted = co_await submit(description, uploads.value());
    // Checked again because the draft can be reset while the request is under way; its outcome
    // then goes unreported.
    if (!self || self->revision != revision)
        co_return;
    if (submitted) {
        // Only success empties the draft; after a failure or a cancellation the text and files
        // stay for another try. The message is set last, once the emptied form has been announced.
        publish(*self, self->m_text, QString(), &FeedbackPresentation::textChanged);
        self->setAttachments({});
        self->finishSubmission(u"feedback.submitted"_s);
    } else if (isCancellation(submitted.error())) {
        self->finishSubmission(std::nullopt);
    } else {
        // The cancellation branch must come first: std::get throws if the failure doesn't hold a
        // submission error.
        const auto error = std::get<FeedbackSubmissionError>(submitted.error());
        self->finishSubmission(localizationKey(error));
    }
}

void FeedbackPresentation::finishSubmission(const std::optional<QString> &messageKey)
{
    // Detached before the signals below, as in addAttachments, since a slot may replace the
    // handle.
    submissionTask.detach();
    setSubmitting(false);
    setMessageKey(messageKey);
}

void FeedbackPresentation::setMessageKey(const std::optional<QString> &key)
{
    publish(*this, m_messageKey, key, &FeedbackPresentation::messageKeyChanged);
}

void FeedbackPresentation::setAttachments(const QList<FeedbackAttachment> &attachments)
{
    publish(*this, m_attachments, attachments, &FeedbackPresentation::attachmentsChanged);
}

void FeedbackPresentation::setSubmitting(bool submitting)
{
    publish(*this, m_isSubmitting, submitting, &FeedbackPresentation::submittingChanged);
}

void FeedbackPresentation::setAddingAttachments(bool adding)
{
    publish(*this, m_isAddingAttachments, adding, &FeedbackPresentation::addingAttachmentsChanged);
}

} // namespace Quillo
