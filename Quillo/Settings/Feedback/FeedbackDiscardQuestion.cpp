/*
 * Puts the discard question through ConfirmationAlert and returns its answer unchanged. The
 * wording is passed as a function, so its texts are looked up when the alert calls it.
 */
#include "Settings/Feedback/FeedbackDiscardQuestion.h"

#include "Localization/L10n.h"
#include "Views/PageBlocks/ConfirmationAlert.h"

namespace Quillo {

bool FeedbackDiscardQuestion::ask(QWidget *parent)
{
    return ConfirmationAlert::ask(parent, [] {
        return ConfirmationAlert::Question {.title = L10n::string(u"feedback.discard_title"),
            .message = L10n::string(u"feedback.discard_detail"),
            .confirmTitle = L10n::string(u"feedback.discard"),
            .cancelTitle = L10n::string(u"feedback.keep_editing")};
    });
}

} // namespace Quillo
