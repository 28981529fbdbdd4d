#pragma once

#include <QString>

#include <optional>

class QLocale;

namespace Quillo {

// What the feedback form shows and allows for the draft's state: the sender line, the counter
// and its warning past the limit, the attachments' list, the status line's colour, which
// controls are enabled and whether the submit button shows its progress.
struct FeedbackFormContent
{
    // The draft as FeedbackPresentation answers it.
    struct State
    {
        int descriptionLength = 0;
        QString accountEmail {};
        int attachmentCount = 0;
        std::optional<QString> messageKey {};
        bool isSubmitting = false;
        bool canCopy = false;
        bool canSubmit = false;
        bool canAddAttachments = false;
    };

    static FeedbackFormContent of(const State &state);

    // "4001 / 4000": the trimmed length against the limit, in the digits of the default table.
    static QString counterText(int descriptionLength);
    // The symbol beside an attachment of `mimeType`.
    static QString attachmentSymbol(const QString &mimeType);
    // A file's size as the desktop's file managers write it, in SI units.
    static QString fileSize(qint64 bytes, const QLocale &locale);

    bool showsSender = false;
    // The counter turns orange and the warning shows.
    bool isOverLimit = false;
    bool showsAttachments = false;
    std::optional<QString> statusKey {};
    bool statusIsSuccess = false;
    bool editorEnabled = true;
    bool addEnabled = false;
    bool removeEnabled = true;
    bool copyEnabled = false;
    bool submitEnabled = false;
    bool showsProgress = false;

    friend bool operator==(const FeedbackFormContent &, const FeedbackFormContent &) = default;
};

} // namespace Quillo
