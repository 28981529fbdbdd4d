#include "Settings/Feedback/FeedbackAttachment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <system_error>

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
    return u"feedback.error.attachment_unreadable"_s;
}

QString FeedbackAttachment::standardizedPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

Result<std::pair<FeedbackAttachment, FeedbackUpload>, FeedbackAttachmentError>
FeedbackAttachment::load(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return FeedbackAttachmentError::unsupported;
    // std::filesystem follows links, so the type, size and time are the target's.
    const std::filesystem::path file(path.toStdString());
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(file, failure);
    if (failure)
        return FeedbackAttachmentError::unreadable;
    if (!std::filesystem::is_regular_file(status))
        return FeedbackAttachmentError::unsupported;
    const auto modificationTime = std::filesystem::last_write_time(file, failure);
    if (failure)
        return FeedbackAttachmentError::unreadable;
    const auto size = std::filesystem::file_size(file, failure);
    if (failure)
        return FeedbackAttachmentError::unreadable;

    const QString filename = QFileInfo(path).fileName();
    const std::optional<QString> mimeType = feedbackMIMEType(filename);
    if (!mimeType)
        return FeedbackAttachmentError::unsupported;
    if (size < 1)
        return FeedbackAttachmentError::unreadable;
    if (size > static_cast<std::uintmax_t>(maximumFeedbackUploadSize))
        return FeedbackAttachmentError::tooLarge;

    // Read into a buffer of our own, never mapped: a file cut short meanwhile only reads short.
    QFile reader(path);
    if (!reader.open(QIODevice::ReadOnly))
        return FeedbackAttachmentError::unreadable;
    const QByteArray data = reader.read(maximumFeedbackUploadSize + 1);
    if (reader.error() != QFileDevice::NoError)
        return FeedbackAttachmentError::unreadable;
    if (static_cast<std::uintmax_t>(data.size()) != size)
        return FeedbackAttachmentError::changed;
    if (!isValidFeedbackUpload(filename, *mimeType, data))
        return FeedbackAttachmentError::unsupported;

    FeedbackAttachment attachment {standardizedPath(path), filename, *mimeType,
        static_cast<qint64>(size), modificationTime, data};
    FeedbackUpload upload {filename, *mimeType, data};
    return std::pair {std::move(attachment), std::move(upload)};
}

Result<FeedbackUpload, FeedbackAttachmentError> FeedbackAttachment::makeUpload() const
{
    auto fresh = load(path);
    if (!fresh)
        return fresh.error();
    const FeedbackAttachment &now = fresh.value().first;
    if (now.filename != filename || now.mimeType != mimeType || now.byteCount != byteCount
        || now.modificationTime != modificationTime || now.selectedData != selectedData)
        return FeedbackAttachmentError::changed;
    return std::move(fresh).value().second;
}

} // namespace Quillo
