#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace Quillo {

// One feedback attachment in the form in which it is sent.
struct FeedbackUpload
{
    QString filename;
    // One of the types feedbackMIMEType gives.
    QString mimeType;
    QByteArray data;

    bool operator==(const FeedbackUpload &) const = default;
};

inline constexpr int maximumFeedbackDescriptionLength = 4000;
inline constexpr int maximumFeedbackUploadCount = 5;
inline constexpr qsizetype maximumFeedbackUploadSize = 10485760;
inline constexpr qsizetype maximumFeedbackUploadsTotalSize = 26214400;

// The MIME type of a file by the lower-cased extension of its name; nothing for a name without
// an extension or with one that cannot be attached.
std::optional<QString> feedbackMIMEType(const QString &filename);

// The acceptance test of one attachment: a plain file name without quotes, backslashes or
// control characters, 1 to 10485760 bytes, the MIME type of its extension, and content that
// is what the extension claims.
bool isValidFeedbackUpload(
    const QString &filename, const QString &mimeType, const QByteArray &data);

// "QuilloFeedback-" followed by the UUID in upper case.
QString feedbackBoundary(const QUuid &uuid);

// The multipart/form-data body: the description part, then one "attachments" part per upload
// in order, then the closing delimiter. File names go in unescaped; the acceptance test has
// refused every name that would need escaping.
QByteArray makeFeedbackMultipartBody(
    const QString &boundary, const QString &description, const QList<FeedbackUpload> &uploads);

} // namespace Quillo
