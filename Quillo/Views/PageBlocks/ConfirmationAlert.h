#pragma once

#include <QString>

#include <functional>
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

    // The question in the interface language of the moment.
    using LocalizedQuestion = std::function<Question()>;

    // Whether the user chose the action; closing the alert any other way cancels, and so does
    // `parent` going away while the alert is open, after which the caller touches nothing of it.
    // The texts are asked of `question` again when the interface language changes meanwhile.
    static bool ask(QWidget *parent, const LocalizedQuestion &question);

    // Test seam: the next ask() records its question and answers `confirmed` at once. The last
    // question is the one last shown, in the language of the moment.
    static void setNextAnswer(bool confirmed);
    static const std::optional<Question> &lastQuestion();
};

} // namespace Quillo
