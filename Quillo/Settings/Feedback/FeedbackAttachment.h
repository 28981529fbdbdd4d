#pragma once

#include "Backend/FeedbackUpload.h"
#include "Support/Result.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace Quillo {

// Why a picked file cannot be attached, or can no longer be sent.
enum class FeedbackAttachmentError {
    tooMany,
    tooLarge,
    totalTooLarge,
    unsupported,
    unreadable,
    changed
};

QString localizationKey(FeedbackAttachmentError error);

// A file attached to the feedback draft: what it was when picked, so that it can be proved
// unchanged when it is sent. Reading blocks on the disk; any thread.
struct FeedbackAttachment
{
    // Absolute and cleaned, links kept: the attachment's identity in the draft.
    QString path;
    QString filename;
    QString mimeType;
    qint64 byteCount = 0;
    // Since the epoch.
    std::chrono::nanoseconds modificationTime {};
    QByteArray selectedData;

    bool operator==(const FeedbackAttachment &) const = default;

    // The identity of the file at `path`.
    static QString standardizedPath(const QString &path);
    // Reads and checks one picked file, following links: a regular file of an attachable type
    // and content, 1 to 10485760 bytes, read whole into memory.
    static Result<std::pair<FeedbackAttachment, FeedbackUpload>, FeedbackAttachmentError> load(
        const QString &path);
    // Reads the file again; `changed` unless its name, type, size, modification time and bytes
    // are all still what was picked.
    Result<FeedbackUpload, FeedbackAttachmentError> makeUpload() const;
};

} // namespace Quillo
