/*
 * Pins down which combinations of operation, target language and outcome are valid, how such a
 * record is read from its stored strings, and when it has a caption for the history. The validity
 * rules are checked by themselves first; fromStoredForm() is then expected to apply them, refusing
 * well-spelled strings that do not fit together just as it refuses unknown ones. The captions are
 * compared with the localised strings, so a change of wording does not break the tests.
 */
#include "TextProcessing/TextProcessingMetadata.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Op = TextProcessingOperation;
using Outcome = TextProcessingOutcome;
using Language = TranslationTargetLanguage;

TEST(TextProcessingMetadataTest, ValidityFollowsTheOperation)
{
    struct Case
    {
        TextProcessingMetadata metadata;
        bool valid;
    };
    // The rows follow three rules. A translating operation needs a target language, and the
    // original or a cleanup must not have one. The outcome cleanupFallback fits correction and
    // cleanup but not original or translation. The outcome translationFailed needs an operation
    // that translates, while success fits them all.
    const Case cases[] = {
        {{Op::original, std::nullopt, Outcome::success}, true},
        {{Op::original, std::nullopt, Outcome::cleanupFallback}, false},
        {{Op::original, std::nullopt, Outcome::translationFailed}, false},
        {{Op::original, Language::german, Outcome::success}, false},
        {{Op::correction, std::nullopt, Outcome::success}, true},
        {{Op::correction, std::nullopt, Outcome::cleanupFallback}, true},
        {{Op::correction, std::nullopt, Outcome::translationFailed}, false},
        {{Op::cleanup, std::nullopt, Outcome::cleanupFallback}, true},
        {{Op::cleanup, Language::french, Outcome::success}, false},
        {{Op::translation, Language::german, Outcome::success}, true},
        {{Op::translation, Language::german, Outcome::translationFailed}, true},
        {{Op::translation, Language::german, Outcome::cleanupFallback}, false},
        {{Op::translation, std::nullopt, Outcome::success}, false},
        {{Op::cleanupAndTranslation, Language::japanese, Outcome::translationFailed}, true},
        {{Op::cleanupAndTranslation, std::nullopt, Outcome::translationFailed}, false},
    };
    for (const Case &c : cases) {
        // Names the failing row by its values, with a dash for a missing language, for example
        // "cleanup - cleanupFallback".
        SCOPED_TRACE(rawValue(c.metadata.operation).toStdString() + " "
            + (c.metadata.targetLanguage ? rawValue(*c.metadata.targetLanguage) : u"-"_s)
                  .toStdString()
            + " " + rawValue(c.metadata.outcome).toStdString());
        EXPECT_EQ(c.metadata.isValid(), c.valid);
    }
}

TEST(TextProcessingMetadataTest, OnlyTranslationOperationsAreTranslations)
{
    // These are the two operations that need a language in the table above, so this predicate and
    // isValid() have to agree.
    EXPECT_TRUE(isTranslation(Op::translation));
    EXPECT_TRUE(isTranslation(Op::cleanupAndTranslation));
    EXPECT_FALSE(isTranslation(Op::original));
    EXPECT_FALSE(isTranslation(Op::correction));
    EXPECT_FALSE(isTranslation(Op::cleanup));
}

TEST(TextProcessingMetadataTest, ReadsTheStoredFormExactly)
{
    struct Case
    {
        const char *name;
        QString operation;
        // No code and an empty code are different inputs: nullopt is right for an operation
        // without a language, while an empty string is an unknown code and makes the whole record
        // unreadable.
        std::optional<QString> code;
        QString outcome;
        std::optional<TextProcessingMetadata> expected;
    };
    // Spelling and case must match exactly, so "Cleanup" is refused where "cleanup" is read. The
    // code "zh-Hans" is still read as simplified Chinese, but "zh-CN" is not. The last three rows
    // are refused for the way their parts combine.
    const Case cases[] = {
        {"cleanup fallback", u"cleanup"_s, std::nullopt, u"cleanupFallback"_s,
            TextProcessingMetadata {Op::cleanup, std::nullopt, Outcome::cleanupFallback}},
        {"translation", u"translation"_s, u"de"_s, u"success"_s,
            TextProcessingMetadata {Op::translation, Language::german, Outcome::success}},
        {"legacy Chinese code", u"cleanupAndTranslation"_s, u"zh-Hans"_s, u"translationFailed"_s,
            TextProcessingMetadata {Op::cleanupAndTranslation, Language::simplifiedChinese,
                Outcome::translationFailed}},
        {"operation in other case", u"Cleanup"_s, std::nullopt, u"success"_s, std::nullopt},
        {"outcome in other case", u"cleanup"_s, std::nullopt, u"Success"_s, std::nullopt},
        {"unknown code", u"translation"_s, u"zh-CN"_s, u"success"_s, std::nullopt},
        {"empty code", u"translation"_s, QString(), u"success"_s, std::nullopt},
        {"translation without code", u"translation"_s, std::nullopt, u"success"_s, std::nullopt},
        {"code without translation", u"original"_s, u"en"_s, u"success"_s, std::nullopt},
        {"invalid combination", u"original"_s, std::nullopt, u"cleanupFallback"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt step by step so that a missing code stays missing instead of becoming an empty
        // view. The view points into the row's own string, which outlives the call.
        const std::optional<QStringView> code
            = c.code ? std::optional<QStringView>(*c.code) : std::nullopt;
        EXPECT_EQ(TextProcessingMetadata::fromStoredForm(c.operation, code, c.outcome), c.expected);
    }
}

TEST(TextProcessingMetadataTest, TranslationCaptionNamesTheTargetLanguage)
{
    const QString japanese = L10n::string(u"translation.language.ja");
    const TextProcessingMetadata failed {
        Op::cleanupAndTranslation, Language::japanese, Outcome::translationFailed};
    const auto failedLabel = failed.historyTranslationLabel();
    // Must stop the test on failure, because the label is dereferenced next.
    ASSERT_TRUE(failedLabel);
    EXPECT_EQ(*failedLabel, L10n::format(u"history.translation.failed", {japanese}));
    // Both sides of the comparison above come from the string table, so they would also agree if
    // the entry had lost its placeholder. This shows that the language really appears.
    EXPECT_TRUE(failedLabel->contains(japanese));

    const TextProcessingMetadata translated {Op::translation, Language::japanese, Outcome::success};
    EXPECT_EQ(translated.historyTranslationLabel(),
        L10n::format(u"history.translation.success", {japanese}));
    // Both captions name Japanese, so the wording alone has to tell a failed translation from a
    // successful one.
    EXPECT_NE(translated.historyTranslationLabel(), failedLabel);

    // Without a translation there is nothing to caption, so the label is absent and not an empty
    // string.
    EXPECT_EQ(TextProcessingMetadata({Op::cleanup, std::nullopt, Outcome::success})
                  .historyTranslationLabel(),
        std::nullopt);
    // An invalid record, as the first table has it: a translation without a language gives no
    // caption rather than one with a gap in it.
    EXPECT_EQ(TextProcessingMetadata({Op::translation, std::nullopt, Outcome::success})
                  .historyTranslationLabel(),
        std::nullopt);
}

} // namespace
