/*
 * Reads a picked file into an attachment for the draft and an upload for sending, and checks at
 * sending time that the file is still the same. load() stops at the first check that fails;
 * makeUpload() runs load() again in full and compares the outcome with what was picked. Failures
 * are returned as values, which localizationKey() maps to text keys.
 */
#include "Settings/Feedback/FeedbackAttachment.h"

#include "Support/RegularFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(FeedbackAttachmentError error)
{
    switch (error) {
    case FeedbackAttachmentError::tooMany:
        return u"feedback.error.too_many_attachments"_s;
    case FeedbackAttachmentError::tooLarge:
        return u"feedback.error.attachment_too_large"_s;
    case FeedbackAttachmentError::totalTooLarge:
        return u"feedback.error.attachments_too_large"_s;
    case FeedbackAttachmentError::unsupported:
        return u"feedback.error.unsupported_attachment"_s;
    case FeedbackAttachmentError::unreadable:
        return u"feedback.error.attachment_unreadable"_s;
    case FeedbackAttachmentError::changed:
        return u"feedback.error.attachment_changed"_s;
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is not handled.
    return u"feedback.error.attachment_unreadable"_s;
}

QString FeedbackAttachment::standardizedPath(const QString &path)
{
    // Works on the text of the path without resolving links: /a/./b/../c.png becomes /a/c.png.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

Result<std::pair<FeedbackAttachment, FeedbackUpload>, FeedbackAttachmentError>
FeedbackAttachment::load(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return FeedbackAttachmentError::unsupported;
    // The type, size and time are those of the opened file, links followed: a path changed
    // after it was picked can neither block the read nor be read for something else.
    auto opened = RegularFile::open(path);
    if (!opened) {
        return opened.error() == RegularFile::Problem::notARegularFile
            ? FeedbackAttachmentError::unsupported
            : FeedbackAttachmentError::unreadable;
    }
    RegularFile &file = opened.value();

    const QString filename = QFileInfo(path).fileName();
    const std::optional<QString> mimeType = feedbackMIMEType(filename);
    if (!mimeType)
        return FeedbackAttachmentError::unsupported;
    const qint64 size = file.size();
    if (size < 1)
        return FeedbackAttachmentError::unreadable;
    if (size > maximumFeedbackUploadSize)
        return FeedbackAttachmentError::tooLarge;

    // Read into a buffer of our own, never mapped: a file cut short meanwhile only reads short.
    const std::optional<QByteArray> data = file.read(maximumFeedbackUploadSize + 1);
    if (!data)
        return FeedbackAttachmentError::unreadable;
    // The read may go one byte past the maximum, so growth shows even at the limit: 10485761 bytes
    // read against a size of 10485760.
    if (data->size() != size)
        return FeedbackAttachmentError::changed;
    // The type came from the name alone; this check also takes the bytes.
    if (!isValidFeedbackUpload(filename, *mimeType, *data))
        return FeedbackAttachmentError::unsupported;

    FeedbackAttachment attachment {
        standardizedPath(path), filename, *mimeType, size, file.modificationTime(), *data};
    FeedbackUpload upload {filename, *mimeType, *data};
    return std::pair {std::move(attachment), std::move(upload)};
}

Result<FeedbackUpload, FeedbackAttachmentError> FeedbackAttachment::makeUpload() const
{
    auto fresh = load(path);
    if (!fresh)
        return fresh.error();
    const FeedbackAttachment &now = fresh.value().first;
    // Comparing the bytes as well catches an edit that kept both size and modification time.
    if (now.filename != filename || now.mimeType != mimeType || now.byteCount != byteCount
        || now.modificationTime != modificationTime || now.selectedData != selectedData)
        return FeedbackAttachmentError::changed;
    // `now` refers into `fresh`, so the comparison has to be finished before the upload is moved
    // out.
    return std::move(fresh).value().second;
}

} // namespace Quillo
