/*
 * Checks AskResultContent::make, which derives from a plain State what the result panel offers:
 * the outcome, the row of buttons, and the groups and notices shown. No session or widget is
 * needed. Each case sets only the fields it is about, so a flag left out, such as canApply, counts
 * as off and is part of the case.
 */
#include "Ask/AskPanel/AskResultContent.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using State = AskResultContent::State;
using Outcome = AskResultContent::Outcome;

// The buttons as their keys, a disabled one followed by " (off)".
QStringList buttons(const AskResultContent &content)
{
    // The order is kept, so comparing the lists also fixes the order of the buttons.
    QStringList keys;
    for (const auto &button : content.buttons)
        keys.append(button.enabled ? button.titleKey : button.titleKey + u" (off)"_s);
    return keys;
}

// An answer fills the second field with Markdown; the two writes below leave it empty and fill the
// third.
const AskResult answer {AskAction::answer, u"**Hi**"_s, {}};
const AskResult replacement {AskAction::replaceSelection, {}, u"Hello"_s};
const AskResult insertion {AskAction::insertText, {}, u"Hello"_s};

TEST(AskResultContentTest, ButtonsFollowTheSessionsState)
{
    struct Case
    {
        const char *name;
        State state;
        // Both kinds of write give a preview. A state with neither result nor failure gives none,
        // which is how generating looks.
        Outcome outcome;
        QStringList buttons;
    };
    // Close comes last in every row. A pending document turns off only the plain copy, as the
    // Markdown source is already in the result. A write button needs canApply, and once applied it
    // changes its title and stays off. A failure offers to copy the question unless the
    // instruction is empty or the request was refused; retry and settings depend on the kind of
    // failure.
    const Case cases[] = {
        {"an answer", {.result = answer, .instruction = u"Why?"_s}, Outcome::answer,
            {u"common.copy"_s, u"ask.copy_markdown"_s, u"ask.close"_s}},
        {"an answer whose document is being built",
            {.result = answer, .answerDocumentPending = true}, Outcome::answer,
            {u"common.copy (off)"_s, u"ask.copy_markdown"_s, u"ask.close"_s}},
        {"a replacement that can be applied", {.result = replacement, .canApply = true},
            Outcome::preview, {u"common.copy"_s, u"ask.replace"_s, u"ask.close"_s}},
        {"a replacement applied", {.result = replacement, .applied = true}, Outcome::preview,
            {u"common.copy"_s, u"ask.replaced (off)"_s, u"ask.close"_s}},
        {"an insertion applied", {.result = insertion, .applied = true}, Outcome::preview,
            {u"common.copy"_s, u"ask.inserted (off)"_s, u"ask.close"_s}},
        {"an insertion whose target changed", {.result = insertion}, Outcome::preview,
            {u"common.copy"_s, u"ask.insert (off)"_s, u"ask.close"_s}},
        {"a retryable failure",
            {.failure = AskFailure::timedOut, .instruction = u"Why?"_s, .canRetry = true},
            Outcome::failure, {u"ask.copy_question"_s, u"ask.retry"_s, u"ask.close"_s}},
        {"a retryable failure while retry is not possible",
            {.failure = AskFailure::network, .instruction = u"Why?"_s}, Outcome::failure,
            {u"ask.copy_question"_s, u"ask.retry (off)"_s, u"ask.close"_s}},
        {"forbidden", {.failure = AskFailure::forbidden, .instruction = u"Why?"_s},
            Outcome::failure, {u"ask.copy_question"_s, u"menu.settings"_s, u"ask.close"_s}},
        {"no speech with an empty instruction", {.failure = AskFailure::noSpeech}, Outcome::failure,
            {u"ask.close"_s}},
        {"answer too long", {.failure = AskFailure::outputTooLong, .instruction = u"Why?"_s},
            Outcome::failure, {u"ask.copy_question"_s, u"ask.close"_s}},
        {"refused", {.failure = AskFailure::refused, .instruction = u"Why?"_s}, Outcome::failure,
            {u"ask.close"_s}},
        {"generating", {.instruction = u"Why?"_s}, Outcome::none, {u"ask.close"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AskResultContent content = AskResultContent::make(c.state);
        EXPECT_EQ(content.outcome, c.outcome);
        EXPECT_EQ(buttons(content), c.buttons);
    }
}

TEST(AskResultContentTest, GroupsAndNotices)
{
    struct Case
    {
        const char *name;
        State state;
        bool question;
        // Needs a selection that isn't empty, and a refusal hides it all the same.
        bool selection;
        // Follows the kind of failure, not canRetry: the server case leaves canRetry unset and
        // still expects the notice.
        bool retryCost;
        // Expected only for a write that can't be applied and is neither running, done nor failed.
        // Without those exceptions the notice would also appear during and after a write, since
        // canApply is unset in those cases too.
        bool targetChanged;
    };
    const Case cases[] = {
        {"a selection", {.result = answer, .selection = u"text"_s}, true, true, false, false},
        {"no selection", {.result = answer}, true, false, false, false},
        {"refused hides the question and selection",
            {.failure = AskFailure::refused, .selection = u"text"_s}, false, false, false, false},
        {"retryable failure", {.failure = AskFailure::server}, true, false, true, false},
        {"failure without retry", {.failure = AskFailure::unauthorized}, true, false, false, false},
        {"write target no longer valid", {.result = replacement}, true, false, false, true},
        {"write target valid", {.result = replacement, .canApply = true}, true, false, false,
            false},
        {"writing", {.result = replacement, .isApplying = true}, true, false, false, false},
        {"written", {.result = replacement, .applied = true}, true, false, false, false},
        {"write failed", {.result = replacement, .applyFailure = AskFailure::writeFailed}, true,
            false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AskResultContent content = AskResultContent::make(c.state);
        EXPECT_EQ(content.showsQuestion, c.question);
        EXPECT_EQ(content.showsSelection, c.selection);
        EXPECT_EQ(content.showsRetryCost, c.retryCost);
        EXPECT_EQ(content.showsTargetChanged, c.targetChanged);
    }
    // The table only shows that a failed write hides the target notice; the failure itself must
    // also reach the content.
    EXPECT_EQ(
        AskResultContent::make({.result = replacement, .applyFailure = AskFailure::writeFailed})
            .applyFailure,
        AskFailure::writeFailed);
}

} // namespace
