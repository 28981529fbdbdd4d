/*
 * Turns the backend's JSON answer into an AskResult, or refuses it whole. parse only decodes the
 * bytes and hands the object to fromObject, so both entry points apply the same rules. The shape
 * is tested first, then the action, which decides which of the two texts must be filled and which
 * empty.
 */
#include "Ask/AskResult.h"

#include "Support/Json.h"
#include "Support/Unicode.h"

#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace Quillo {

bool isWrite(AskAction action)
{
    return action == AskAction::replaceSelection || action == AskAction::insertText;
}

Result<AskResult, AskFailure> AskResult::parse(const QByteArray &bytes, bool hasSelection)
{
    const auto object = Json::parseObject(bytes);
    if (!object)
        return AskFailure::invalidResponse;
    return fromObject(*object, hasSelection);
}

Result<AskResult, AskFailure> AskResult::fromObject(const nlohmann::json &object, bool hasSelection)
{
    if (!object.is_object())
        return AskFailure::invalidResponse;
    const std::set<std::string> expectedKeys {"action", "markdown", "replacement_text"};
    std::set<std::string> keys;
    for (const auto &member : object.items())
        keys.insert(member.key());
    // Set equality refuses a missing key and an extra one alike, so a reply still carrying
    // "request_id" fails here.
    if (keys != expectedKeys)
        return AskFailure::invalidResponse;

    const auto actionText = Json::requiredString(object, "action");
    const auto action = actionText ? fromRawValue<AskAction>(*actionText) : std::nullopt;
    if (!action)
        return AskFailure::invalidResponse;
    const auto markdown = Json::requiredString(object, "markdown");
    const auto replacementText = Json::requiredString(object, "replacement_text");
    if (!markdown || !replacementText)
        return AskFailure::invalidResponse;

    const QString &primary = isWrite(*action) ? *replacementText : *markdown;
    const QString &secondary = isWrite(*action) ? *markdown : *replacementText;
    // Trimming serves only this test: a primary of spaces fails, and so does a secondary of one
    // space, being compared untrimmed.
    if (Unicode::trimmed(primary).isEmpty() || !secondary.isEmpty())
        return AskFailure::invalidResponse;
    if (*action == AskAction::replaceSelection && !hasSelection)
        return AskFailure::invalidResponse;
    if (*action == AskAction::insertText && hasSelection)
        return AskFailure::invalidResponse;
    // Counts scalars, not UTF-16 units: 32768 characters that each take a surrogate pair still
    // pass, though size() is 65536.
    if (Unicode::scalarCount(primary) > maximumOutputLength)
        return AskFailure::outputTooLong;
    return AskResult {*action, *markdown, *replacementText};
}

} // namespace Quillo
