#pragma once

#include "Fakes/PendingReply.h"
#include "TextProcessing/Insertion/TextInsertion.h"

#include <vector>

namespace Quillo {

// Text insertion without a desktop: the capture finds the field the test sets up (or fails as
// told), and each insertion is recorded and answered at once with `insertionFailure`, or, while
// `holdsInsertion`, when the test answers through `insertion`.
class FakeTextInserter final : public TextInserting
{
public:
    Result<TextInsertionContext, TextInsertionError> captureTarget() override
    {
        ++captures;
        if (captureFailure)
            return *captureFailure;
        return TextInsertionContext {hasField ? field : nullptr, applicationName, refusedAsSecure};
    }

    QCoro::Task<std::optional<TextInsertionError>> insertText(QString text,
        std::shared_ptr<const TextInsertionTarget> target, std::stop_token token) override
    {
        inserted.push_back(text);
        targets.push_back(target);
        if (!holdsInsertion)
            co_return insertionFailure;
        const auto answer = co_await insertion.wait(token);
        co_return answer ? *answer : std::nullopt;
    }

    std::shared_ptr<TextInsertionTarget> field = std::make_shared<TextInsertionTarget>();
    bool hasField = true;
    // The focused field is a password field, refused as the target.
    bool refusedAsSecure = false;
    std::optional<QString> applicationName = QStringLiteral("Text Editor");
    std::optional<TextInsertionError> captureFailure;
    std::optional<TextInsertionError> insertionFailure;
    bool holdsInsertion = false;
    PendingReply<std::optional<TextInsertionError>> insertion;
    int captures = 0;
    std::vector<QString> inserted;
    std::vector<std::shared_ptr<const TextInsertionTarget>> targets;
};

} // namespace Quillo
