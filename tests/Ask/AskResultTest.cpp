/*
 * Feeds JSON replies to AskResult::parse and checks which become results and which are refused
 * with which failure. The helpers turn an action and its two texts into bytes, and the tests pass
 * these on from tables, together with a flag saying whether there is a selection. A good reply
 * must come back with its text untouched. A bad one must name its failure: invalidResponse for a
 * broken shape, outputTooLong for a text past the length limit.
 */
#include "Ask/AskResult.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

QByteArray reply(const nlohmann::json &object)
{
    // dump() throws on a string that is not valid UTF-8, so the texts passed in have to be
    // complete UTF-8.
    const std::string text = object.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray answerReply(
    const std::string &action, const std::string &markdown, const std::string &replacement)
{
    // The JSON library reads a list of pairs that each start with a string as an object, so this
    // becomes three keys rather than an array.
    return reply({{"action", action}, {"markdown", markdown}, {"replacement_text", replacement}});
}

// The unit is a string, not a char, which lets a multi-byte character be repeated whole; a count
// of zero gives an empty string.
std::string repeatedUtf8(const std::string &unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

TEST(AskResultTest, AcceptsEachActionWithItsPrimaryTextAsReceived)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool hasSelection;
        AskResult expected;
    };
    // The selection flag has to match the write actions: replace_selection comes with true and
    // insert_text with false. The texts with outer spaces or blank lines show that nothing is
    // trimmed.
    const Case cases[] = {
        {"answer without selection", answerReply("answer", "\n\n# Hi  \n", ""), false,
            {AskAction::answer, u"\n\n# Hi  \n"_s, u""_s}},
        {"answer with selection", answerReply("answer", "Yes", ""), true,
            {AskAction::answer, u"Yes"_s, u""_s}},
        {"clarification", answerReply("clarification", "Which one?", ""), true,
            {AskAction::clarification, u"Which one?"_s, u""_s}},
        {"replace selection", answerReply("replace_selection", "", " Better text "), true,
            {AskAction::replaceSelection, u""_s, u" Better text "_s}},
        {"insert text", answerReply("insert_text", "", "Inserted"), false,
            {AskAction::insertText, u""_s, u"Inserted"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = AskResult::parse(c.bytes, c.hasSelection);
        // Stops the test here, since value() needs a result that holds one.
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result.value(), c.expected);
    }
}

TEST(AskResultTest, RefusesEveryBrokenRule)
{
    const std::string tooLong = repeatedUtf8("a", 40000);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool hasSelection;
        AskFailure failure;
    };
    // The last two rows fix the order of the checks: 40000 letters with a non-empty replacement
    // are invalidResponse, and only with the replacement empty does the length decide.
    const Case cases[] = {
        {"not json", "answer", false, AskFailure::invalidResponse},
        {"array", "[]", false, AskFailure::invalidResponse},
        {"empty object", "{}", false, AskFailure::invalidResponse},
        {"extra key",
            reply(
                {{"action", "answer"}, {"markdown", "x"}, {"replacement_text", ""}, {"note", ""}}),
            false, AskFailure::invalidResponse},
        {"missing key", reply({{"action", "answer"}, {"markdown", "x"}}), false,
            AskFailure::invalidResponse},
        {"request id left in",
            reply({{"request_id", "x"}, {"action", "answer"}, {"markdown", "x"},
                {"replacement_text", ""}}),
            false, AskFailure::invalidResponse},
        {"action in other case", answerReply("Answer", "x", ""), false,
            AskFailure::invalidResponse},
        {"unknown action", answerReply("explain", "x", ""), false, AskFailure::invalidResponse},
        {"action not a string", reply({{"action", 1}, {"markdown", "x"}, {"replacement_text", ""}}),
            false, AskFailure::invalidResponse},
        {"null replacement",
            reply({{"action", "answer"}, {"markdown", "x"}, {"replacement_text", nullptr}}), false,
            AskFailure::invalidResponse},
        {"markdown a number",
            reply({{"action", "answer"}, {"markdown", 3}, {"replacement_text", ""}}), false,
            AskFailure::invalidResponse},
        {"answer blank", answerReply("answer", "\n\n \t", ""), false, AskFailure::invalidResponse},
        {"answer with a space as replacement", answerReply("answer", "x", " "), false,
            AskFailure::invalidResponse},
        {"write action with markdown", answerReply("insert_text", " ", "x"), false,
            AskFailure::invalidResponse},
        {"replace without selection", answerReply("replace_selection", "", "x"), false,
            AskFailure::invalidResponse},
        {"insert with selection", answerReply("insert_text", "", "x"), true,
            AskFailure::invalidResponse},
        {"too long but secondary not empty", answerReply("answer", tooLong, "x"), false,
            AskFailure::invalidResponse},
        {"too long", answerReply("answer", tooLong, ""), false, AskFailure::outputTooLong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = AskResult::parse(c.bytes, c.hasSelection);
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), c.failure);
    }
}

TEST(AskResultTest, OutputLimitCountsScalars)
{
    const std::string emoji = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // two scalars
    // The limit is 32768 scalars, inclusive. The emoji is two scalars, so 16384 of them reach it
    // exactly, although they take 131072 bytes in UTF-8 and 65536 units in UTF-16. One more letter
    // makes 32769 and is refused.
    const struct
    {
        std::string text;
        bool accepted;
    } cases[] = {
        {repeatedUtf8("a", 32768), true},
        {repeatedUtf8("a", 32769), false},
        {repeatedUtf8(emoji, 16384), true},
        {repeatedUtf8(emoji, 16384) + "a", false},
    };
    for (const auto &c : cases) {
        // A replacement with a selection and empty markdown is well formed, so the length alone
        // can cause a refusal.
        const auto result = AskResult::parse(answerReply("replace_selection", "", c.text), true);
        EXPECT_EQ(result.hasValue(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(result.error(), AskFailure::outputTooLong);
        }
    }
}

} // namespace
