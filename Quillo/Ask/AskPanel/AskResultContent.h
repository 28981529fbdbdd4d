#pragma once

#include "Ask/AskFailure.h"
#include "Ask/AskResult.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillo {

class AskSession;

// What the Ask result view shows of one exchange, computed from the session's state: the
// question and selection groups, the outcome, the footer's notices and the buttons in order.
struct AskResultContent
{
    // The session's state that decides the content.
    struct State
    {
        std::optional<AskResult> result = std::nullopt;
        std::optional<AskFailure> failure = std::nullopt;
        QString instruction = {};
        // The captured selection's text; empty without a context.
        QString selection = {};
        bool canRetry = false;
        bool canApply = false;
        bool isApplying = false;
        bool applied = false;
        std::optional<AskFailure> applyFailure = std::nullopt;
        // The answer's document is still being built: there is no plain text to copy yet.
        bool answerDocumentPending = false;

        static State of(const AskSession &session);

        bool operator==(const State &) const = default;
    };

    enum class Outcome {
        // Nothing yet: a generation is running.
        none,
        // The replacement text of a write action, as plain text.
        preview,
        // The Markdown answer.
        answer,
        failure,
    };

    enum class Action { copy, copyMarkdown, copyQuestion, apply, retry, settings, close };

    struct Button
    {
        Action action;
        QString titleKey;
        bool enabled = true;

        bool operator==(const Button &) const = default;
    };

    bool showsQuestion = false;
    bool showsSelection = false;
    Outcome outcome = Outcome::none;
    // The note that a retry costs another request, under a retryable failure.
    bool showsRetryCost = false;
    // The footer: why the write-back failed; that the target changed since the capture.
    std::optional<AskFailure> applyFailure;
    bool showsTargetChanged = false;
    QList<Button> buttons;

    static AskResultContent make(const State &state);

    bool operator==(const AskResultContent &) const = default;
};

} // namespace Quillo
