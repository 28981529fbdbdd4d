/*
 * Checks how AskInput::make turns an instruction, a selection and a language code into either an
 * input or an AskFailure. The instruction is trimmed and judged first, then the selection as it
 * stands; a language code that isn't accepted falls back to English instead of failing.
 */
#include "Ask/AskInput.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(AskInputTest, LimitsAreCheckedInOrderAndCountScalars)
{
    const QString skinToneEmoji = u"\U0001F44D\U0001F3FD"_s; // two scalars, one grapheme
    const QString decomposed = u"e\u0301"_s; // two scalars
    struct Case
    {
        const char *name;
        QString instruction;
        QString selection;
        std::optional<AskFailure> failure;
    };
    // Both limits are inclusive: 4000 scalars for the trimmed instruction, 16000 for the
    // selection. The emoji rows tell the ways of counting apart: 2000 repeats are 4000 scalars but
    // 8000 UTF-16 units, so a limit on QString::size() would reject them, while a limit on
    // graphemes would let 2001 repeats pass.
    const Case cases[] = {
        {"blank instruction", u" \n\t "_s, u""_s, AskFailure::noSpeech},
        {"blank instruction beats long selection", u"  "_s, u"a"_s.repeated(17000),
            AskFailure::noSpeech},
        {"both at their limits", u"a"_s.repeated(4000), u"b"_s.repeated(16000), std::nullopt},
        {"instruction over", u"a"_s.repeated(4001), u""_s, AskFailure::inputTooLong},
        {"instruction tested before selection", u"a"_s.repeated(4001), u"b"_s.repeated(17000),
            AskFailure::inputTooLong},
        {"selection over", u"go"_s, u"b"_s.repeated(16001), AskFailure::selectionTooLong},
        {"emoji count per scalar", skinToneEmoji.repeated(2000), u""_s, std::nullopt},
        {"emoji over by scalars", skinToneEmoji.repeated(2001), u""_s, AskFailure::inputTooLong},
        {"decomposed letters count two", decomposed.repeated(2001), u""_s,
            AskFailure::inputTooLong},
        {"surrounding space does not count", u"  "_s + u"a"_s.repeated(4000) + u"\n"_s, u""_s,
            std::nullopt},
        {"selection spaces count", u"go"_s, u" "_s + u"b"_s.repeated(16000),
            AskFailure::selectionTooLong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = AskInput::make(c.instruction, c.selection, u"en"_s);
        if (c.failure) {
            // This has to stop the case on failure, since error() below needs a result that holds
            // one.
            ASSERT_FALSE(input.hasValue());
            EXPECT_EQ(input.error(), *c.failure);
        } else {
            EXPECT_TRUE(input.hasValue());
        }
    }
}

TEST(AskInputTest, TrimsTheInstructionButKeepsTheSelection)
{
    const auto input = AskInput::make(u"\n  Summarize this \t"_s, u"  some text \n"_s, u"fr"_s);
    ASSERT_TRUE(input.hasValue());
    EXPECT_EQ(input.value(), (AskInput {u"Summarize this"_s, u"  some text \n"_s, u"fr"_s}));
}

TEST(AskInputTest, LanguageCodeIsNormalized)
{
    // Dropping the suffix is no general rule: zh-CN becomes zh, yet pt-BR becomes en although pt
    // is accepted. Case matters too, so FR becomes en.
    const std::pair<QString, QString> cases[] = {
        {u"zh-Hans"_s, u"zh"_s},
        {u"zh-CN"_s, u"zh"_s},
        {u"zh"_s, u"zh"_s},
        {u"fr"_s, u"fr"_s},
        {u"pt"_s, u"pt"_s},
        {u"FR"_s, u"en"_s},
        {u"pt-BR"_s, u"en"_s},
        {u"xx"_s, u"en"_s},
        {u""_s, u"en"_s},
    };
    for (const auto &[code, expected] : cases) {
        SCOPED_TRACE(code.toStdString());
        const auto input = AskInput::make(u"go"_s, u""_s, code);
        ASSERT_TRUE(input.hasValue());
        EXPECT_EQ(input.value().interfaceLanguage, expected);
    }
}

} // namespace
