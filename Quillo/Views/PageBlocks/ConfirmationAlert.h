#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace Quillo {

// A modal question before something that cannot be undone, or that needs the user's consent: a
// title, a message, the action and a cancel button. Tests answer it ahead with setNextAnswer, and
// nothing is shown.
class ConfirmationAlert
{
public:
    struct Question
    {
        QString title;
        QString message;
        QString confirmTitle;
        QString cancelTitle;
        // A warning with a destructive action; otherwise a question with an ordinary one.
        bool isDestructive = true;

        bool operator==(const Question &) const = default;
    };

    ConfirmationAlert() = delete;

    // Whether the user chose the action; closing the alert any other way cancels, and so does
    // `parent` going away while the alert is open, after which the caller touches nothing of it.
    static bool ask(QWidget *parent, const Question &question);

    // Test seam: the next ask() records its question and answers `confirmed` at once.
    static void setNextAnswer(bool confirmed);
    static const std::optional<Question> &lastQuestion();
};

} // namespace Quillo
