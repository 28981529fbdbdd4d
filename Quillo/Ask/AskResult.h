#pragma once

#include "Ask/AskFailure.h"
#include "Support/RawValue.h"
#include "Support/Result.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// What the backend decided to do with an Ask request; the raw value is its JSON form.
enum class AskAction {
    answer,
    clarification,
    replaceSelection,
    insertText,
};

template<>
struct RawValues<AskAction>
{
    using E = AskAction;
    static constexpr std::array table {
        std::pair {E::answer, std::u16string_view {u"answer"}},
        std::pair {E::clarification, std::u16string_view {u"clarification"}},
        std::pair {E::replaceSelection, std::u16string_view {u"replace_selection"}},
        std::pair {E::insertText, std::u16string_view {u"insert_text"}},
    };
};

// True for the actions that write their text back into the other application.
bool isWrite(AskAction action);

// The parsed answer. Both texts exactly as received, never trimmed.
struct AskResult
{
    static constexpr int maximumOutputLength = 32768;

    AskAction action = AskAction::answer;
    // Non-blank for answer and clarification, exactly empty otherwise.
    QString markdown;
    // Non-blank for the write actions, exactly empty otherwise.
    QString replacementText;

    // Reads the answer object (the reply without its "request_id"). `hasSelection` tells
    // whether the request carried a non-empty selection. Fails with outputTooLong for a primary
    // text over the limit, invalidResponse for every other broken rule.
    static Result<AskResult, AskFailure> parse(const QByteArray &bytes, bool hasSelection);
    static Result<AskResult, AskFailure> fromObject(
        const nlohmann::json &object, bool hasSelection);

    bool operator==(const AskResult &) const = default;
};

} // namespace Quillo
