#pragma once

#include <QStringList>

#include <optional>

class QWidget;

namespace Quillo {

// The file dialog of the feedback form's attachments: any number of files of the types the
// feedback accepts. None when the user cancels. Tests answer it ahead with setNextAnswer, and
// nothing is shown.
class FeedbackFileDialog
{
public:
    FeedbackFileDialog() = delete;

    static std::optional<QStringList> chooseAttachments(QWidget *parent);
    // The dialog's name filter: the twelve extensions, each in lower and upper case.
    static QString nameFilter();

    // Test seam: the next dialog answers `paths` (none: cancelled) at once.
    static void setNextAnswer(std::optional<QStringList> paths);
};

} // namespace Quillo
