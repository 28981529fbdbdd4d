#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace Quillo {

// A modal question before something that cannot be undone: a title, a message, the destructive
// action and a cancel button. Tests answer it ahead with setNextAnswer, and nothing is shown.
class ConfirmationAlert
{
public:
    struct Question
    {
        QString title;
        QString message;
        QString confirmTitle;
        QString cancelTitle;

        bool operator==(const Question &) const = default;
    };

    ConfirmationAlert() = delete;

    // Whether the user chose the destructive action; closing the alert any other way cancels.
    static bool ask(QWidget *parent, const Question &question);

    // Test seam: the next ask() records its question and answers `confirmed` at once.
    static void setNextAnswer(bool confirmed);
    static const std::optional<Question> &lastQuestion();
};

} // namespace Quillo
