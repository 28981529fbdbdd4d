/*
 * Turns a snapshot of the session into a description of what to show. State::of reads the session,
 * the caller then sets answerDocumentPending where it applies, and make decides from that state
 * alone, so equal states give equal content. A result takes precedence over a failure when both
 * are set.
 */
#include "Ask/AskPanel/AskResultContent.h"

#include "Ask/Exchange/AskSession.h"

using namespace Qt::StringLiterals;

namespace Quillo {

AskResultContent::State AskResultContent::State::of(const AskSession &session)
{
    return {session.result(), session.failure(), session.instruction(),
        session.context() ? session.context()->text : QString(), session.canRetry(),
        session.canApply(), session.isApplying(), session.applied(), session.applyFailure()};
}

AskResultContent AskResultContent::make(const State &state)
{
    AskResultContent content;
    // A refusal shows neither question nor selection, and close is its only button.
    const bool refused = !state.result && state.failure == AskFailure::refused;
    content.showsQuestion = !refused;
    content.showsSelection = content.showsQuestion && !state.selection.isEmpty();
    const Button close {Action::close, u"ask.close"_s};

    if (state.result && isWrite(state.result->action)) {
        content.outcome = Outcome::preview;
        const bool replaces = state.result->action == AskAction::replaceSelection;
        const QString applyKey = replaces ? (state.applied ? u"ask.replaced"_s : u"ask.replace"_s)
                                          : (state.applied ? u"ask.inserted"_s : u"ask.insert"_s);
        content.applyFailure = state.applyFailure;
        // The target is named as the reason only when nothing else explains why applying is
        // impossible: not done already, not under way, and no failure to show instead.
        content.showsTargetChanged
            = !state.canApply && !state.applied && !state.isApplying && !state.applyFailure;
        content.buttons
            = {{Action::copy, u"common.copy"_s}, {Action::apply, applyKey, state.canApply}, close};
    } else if (state.result) {
        content.outcome = Outcome::answer;
        // Plain text comes from the built document, so copy waits for it; the Markdown is in the
        // result already.
        content.buttons = {{Action::copy, u"common.copy"_s, !state.answerDocumentPending},
            {Action::copyMarkdown, u"ask.copy_markdown"_s}, close};
    } else if (state.failure) {
        content.outcome = Outcome::failure;
        // A retryable failure with a question gives copyQuestion, retry, close, in that order.
        if (!refused) {
            content.showsRetryCost = isRetryable(*state.failure);
            if (!state.instruction.isEmpty())
                content.buttons.append({Action::copyQuestion, u"ask.copy_question"_s});
            if (isRetryable(*state.failure))
                content.buttons.append({Action::retry, u"ask.retry"_s, state.canRetry});
            if (offersSettings(*state.failure))
                content.buttons.append({Action::settings, u"menu.settings"_s});
        }
        content.buttons.append(close);
    } else {
        content.buttons = {close};
    }
    return content;
}

} // namespace Quillo
