/*
 * Turns hand-made results into TranscriptResultContent and checks the derived variant, texts,
 * symbol, reading direction and history notice, then runs TranscriptResultCopyState through
 * sequences of copies. The content tests build their input with presentation() and pass it to
 * TranscriptResultContent::of, whose texts come from the small table the fixture writes. The copy
 * state needs no table: it is driven through copyResult with two callbacks that count writes and
 * closes.
 */
#include "Panels/TranscriptResultContent.h"

#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Operation = TextProcessingOperation;
using Outcome = TextProcessingOutcome;
using Variant = TranscriptResultVariant;
using Language = TranslationTargetLanguage;

// The keys stand for their texts: the test's table has none, so each text is its key.
class TranscriptResultContentTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp and keeps the test body from running, so no test
        // works without a usable folder.
        ASSERT_TRUE(resources.isValid());
        // Two of these texts need their %@ to show where a value goes, and the third is such a
        // value. Keys outside the table come back unchanged, which is why the tests expect texts
        // such as "common.copy".
        resources.writeTable(u"en"_s,
            {{u"transcript_result.quoted_text"_s, u"“%@”"_s},
                {u"translation.target_label"_s, u"Translated to %@"_s},
                {u"translation.language.he"_s, u"Hebrew"_s}});
        L10n::setResourceDirectory(resources.path());
        L10n::setInterfaceLanguage(InterfaceLanguage::english);
    }

    // Belongs to the fixture rather than to SetUp, so the folder is still there when a test body
    // asks for texts.
    TemporaryResourceFolder resources;
};

// The defaults describe a successful result without target or failure that is stored in the
// history, so a test spells out only what differs from that.
TranscriptResultPresentation presentation(QString text, Operation operation,
    std::optional<Language> target = {}, Outcome outcome = Outcome::success,
    std::optional<CloudTextProcessingError> failure = {},
    std::optional<QString> deliveryFailure = {},
    std::optional<HistorySaveResult> saved = HistorySaveResult::persisted)
{
    return {{std::move(text), {operation, target, outcome}, failure}, saved,
        std::move(deliveryFailure), {}};
}

TEST_F(TranscriptResultContentTest, VariantDecidesTitleSymbolReasonAndButtonTexts)
{
    const QString insertionFailed = u"The field is read-only."_s;
    struct Case
    {
        const char *name;
        TranscriptResultPresentation result;
        Variant variant;
        QString title;
        QString symbol;
        std::optional<QString> reason;
        QString copy;
        QString copyAndClose;
    };
    // The first case has both a processing failure and an insertion failure: the processing
    // failure decides the variant and gives the reason, and the buttons offer the source, as there
    // is no translation. In the second case the insertion failure itself is the reason. The third
    // has neither, so there is no reason and the symbol is the info circle.
    const Case cases[] = {
        {"processing failed, with an insertion failure too",
            presentation(u"hello"_s, Operation::translation, Language::hebrew,
                Outcome::translationFailed, CloudTextProcessingError::timedOut, insertionFailed),
            Variant::processingFailed, u"transcript_result.translation_failed"_s,
            u"exclamationmark.triangle"_s,
            L10n::string(localizationKey(CloudTextProcessingError::timedOut)),
            u"transcript_result.copy_source"_s, u"transcript_result.copy_source_and_close"_s},
        {"translation not inserted",
            presentation(u"shalom"_s, Operation::cleanupAndTranslation, Language::hebrew,
                Outcome::success, {}, insertionFailed),
            Variant::translationNotInserted, u"transcript_result.translation_title"_s,
            u"exclamationmark.triangle"_s, insertionFailed, u"transcript_result.copy_translation"_s,
            u"transcript_result.copy_translation_and_close"_s},
        {"text with nowhere to go", presentation(u"hello"_s, Operation::cleanup),
            Variant::textNotInserted, u"transcript_result.copy_title"_s, u"info.circle"_s,
            std::nullopt, u"common.copy"_s, u"transcript_result.copy_and_close"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = TranscriptResultContent::of(c.result);
        EXPECT_EQ(content.variant, c.variant);
        EXPECT_EQ(content.title, c.title);
        EXPECT_EQ(content.titleSymbol, c.symbol);
        EXPECT_EQ(content.notInsertedReason, c.reason);
        EXPECT_EQ(content.copyTitle(false), c.copy);
        // Once copied, the button reads the same in all three variants.
        EXPECT_EQ(content.copyTitle(true), u"common.copied"_s);
        EXPECT_EQ(content.copyAndCloseTitle(), c.copyAndClose);
    }
}

TEST_F(TranscriptResultContentTest, QuotedTextIsIsolatedAndTargetNamedInTheInterfaceLanguage)
{
    const auto content = TranscriptResultContent::of(
        presentation(u"shalom"_s, Operation::translation, Language::hebrew));
    // U+2068 and U+2069 isolate the inserted text, so a right-to-left transcript can't reorder the
    // quotation marks around it.
    EXPECT_EQ(content.quotedText, u"“\u2068shalom\u2069”"_s);
    EXPECT_EQ(content.targetLabel, u"Translated to Hebrew"_s);
    // A result without a target has no label at all, rather than an empty one.
    EXPECT_EQ(TranscriptResultContent::of(presentation(u"x"_s, Operation::original)).targetLabel,
        std::nullopt);
}

TEST_F(TranscriptResultContentTest, RightToLeftFromTheTargetOfASuccessfulTranslationElseTheText)
{
    struct Case
    {
        const char *name;
        TranscriptResultPresentation result;
        bool rightToLeft;
    };
    // A successful translation follows its target even against its letters: "Hello" for Hebrew is
    // right to left, Arabic letters for German are not. A failed one still holds the source, so
    // "Hello" is judged by its H. In "123 مرحبا" the digits have no strong direction, so the first
    // Arabic letter decides.
    const Case cases[] = {
        {"Hebrew translation of Latin letters",
            presentation(u"Hello"_s, Operation::translation, Language::hebrew), true},
        {"failed Hebrew translation reads its first letter",
            presentation(u"Hello"_s, Operation::translation, Language::hebrew,
                Outcome::translationFailed),
            false},
        {"German translation of Arabic letters",
            presentation(u"مرحبا"_s, Operation::translation, Language::german), false},
        {"Arabic dictation", presentation(u"123 مرحبا"_s, Operation::cleanup), true},
        {"Latin dictation", presentation(u"hello"_s, Operation::original), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranscriptResultContent::of(c.result).rightToLeft, c.rightToLeft);
    }
}

TEST_F(TranscriptResultContentTest, EverySaveResultButPersistedSaysTheHistoryMissesIt)
{
    // A save still waiting for its recording says nothing yet.
    using Saved = std::optional<HistorySaveResult>;
    // Wrapping the values in Saved gives the pairs one common type, which the initializer list
    // requires, and lets the last pair hold no result at all.
    for (const auto &[saved, notSaved] : {std::pair {Saved(HistorySaveResult::persisted), false},
             std::pair {Saved(HistorySaveResult::memoryOnly), true},
             std::pair {Saved(HistorySaveResult::failed), true},
             std::pair {Saved(HistorySaveResult::ignored), true}, std::pair {Saved(), false}}) {
        // The trace shows -1 for the empty result, which has no enum value to print.
        SCOPED_TRACE(saved ? int(*saved) : -1);
        const auto result
            = presentation(u"x"_s, Operation::original, {}, Outcome::success, {}, {}, saved);
        EXPECT_EQ(TranscriptResultContent::of(result).historyNotSaved, notSaved);
    }
}

TEST(TranscriptResultCopyStateTest, CopiesUntilACopyAndCloseSucceeded)
{
    struct Step
    {
        bool thenClose;
        bool writeSucceeds;
        TranscriptResultCopyState after;
        // Writes and closes are running totals since the start of the case, not counts for one
        // step.
        int writes;
        int closes;
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    // The first flag is set after a good write, the second after a failed one, the third once a
    // copy and close has succeeded. A failed copy after a good one therefore goes from {true,
    // false, false} to {false, true, false}. In the last case two more calls leave the totals at 1
    // and 1, because a closing state neither writes nor closes again.
    const Case cases[] = {
        {"copy twice", {{false, true, {true, false, false}, 1, 0}, {false, true, {true, false, false}, 2, 0}}},
        {"a failed copy after a good one",
            {{false, true, {true, false, false}, 1, 0}, {false, false, {false, true, false}, 2, 0}}},
        {"copy and close after a copy",
            {{false, true, {true, false, false}, 1, 0}, {true, true, {true, false, true}, 2, 1}}},
        {"a failed copy and close keeps the panel",
            {{true, false, {false, true, false}, 1, 0}}},
        {"nothing copies once closing",
            {{true, true, {true, false, true}, 1, 1}, {false, true, {true, false, true}, 1, 1},
                {true, true, {true, false, true}, 1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One state serves all steps of a case, since each expected result depends on the steps
        // before it.
        TranscriptResultCopyState state;
        int writes = 0;
        int closes = 0;
        for (const Step &step : c.steps) {
            state.copyResult(
                step.thenClose,
                [&] {
                    // Counted before the outcome is returned, so failed attempts count too.
                    ++writes;
                    return step.writeSucceeds;
                },
                [&] { ++closes; });
            EXPECT_EQ(state, step.after);
            EXPECT_EQ(writes, step.writes);
            EXPECT_EQ(closes, step.closes);
        }
    }
}

} // namespace
