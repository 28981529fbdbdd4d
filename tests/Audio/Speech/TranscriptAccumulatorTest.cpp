/*
 * Feeds hand-made speech tokens to an accumulator and compares the texts it builds, then decodes
 * JSON replies into the same kind of token. Final text is appended to what is already there, while
 * provisional text stands only until the next reply that carries tokens of its kind. A token's
 * status decides whether it belongs to the original or to the translation, and the two never mix.
 * Markers arrive as ordinary token text, so they have to be recognised and kept out of what is
 * shown.
 */
#include "Audio/Speech/TranscriptAccumulator.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Without a status the accumulator counts the token as original text. The last two fields stay
// unset, the first of them being the language.
SonioxToken token(QString text, bool isFinal, std::optional<QString> status = std::nullopt)
{
    return {std::move(text), isFinal, std::move(status), std::nullopt, std::nullopt};
}

SonioxToken translated(QString text, bool isFinal)
{
    return token(std::move(text), isFinal, u"translation"_s);
}

TEST(TranscriptAccumulatorTest, FinalTextGrowsWhileProvisionalTextIsReplaced)
{
    TranscriptAccumulator accumulator;
    // The second reply's provisional "B" takes the place of "A" instead of following it.
    accumulator.appendTokens({token(u"A"_s, false)});
    accumulator.appendTokens({token(u"B"_s, false)});
    EXPECT_EQ(accumulator.rawOriginalProvisionalText, u"B"_s);
    accumulator.appendTokens(
        {token(u"Hello"_s, true), token(u" C"_s, true), token(u" D"_s, false)});
    // The two finals before this were joined to "Hello C", so " world" goes behind them, while "
    // E" pushes out " D", which never became final.
    accumulator.appendTokens({token(u" world"_s, true), token(u" E"_s, false)});
    EXPECT_EQ(accumulator.rawOriginalFinalText, u"Hello C world"_s);
    EXPECT_EQ(accumulator.rawOriginalProvisionalText, u" E"_s);
    EXPECT_EQ(accumulator.originalText(), u"Hello C world E"_s);
}

TEST(TranscriptAccumulatorTest, OriginalAndTranslationStayApart)
{
    TranscriptAccumulator accumulator;
    // One reply may mix all four sorts of token; a missing status and "original" both lead to the
    // original texts.
    accumulator.appendTokens({token(u"Hallo"_s, true, u"original"_s), token(u" Welt"_s, false),
        translated(u"Hello"_s, true), translated(u" world"_s, false)});
    EXPECT_EQ(accumulator.rawOriginalFinalText, u"Hallo"_s);
    EXPECT_EQ(accumulator.rawOriginalProvisionalText, u" Welt"_s);
    EXPECT_EQ(accumulator.rawTranslationFinalText, u"Hello"_s);
    EXPECT_EQ(accumulator.rawTranslationProvisionalText, u" world"_s);

    // A reply of one kind only leaves the other kind's texts, provisional ones included, alone;
    // an empty reply changes nothing at all.
    const TranscriptAccumulator before = accumulator;
    // The provisional " world" disappears although no provisional text replaces it, because this
    // reply does carry a translated token.
    accumulator.appendTokens({translated(u" there"_s, true)});
    EXPECT_EQ(accumulator.rawOriginalProvisionalText, before.rawOriginalProvisionalText);
    EXPECT_EQ(accumulator.rawTranslationFinalText, u"Hello there"_s);
    EXPECT_EQ(accumulator.rawTranslationProvisionalText, QString());
    // The status "none" is original text too, so "!" replaces " Welt" and the translation stays as
    // it was.
    accumulator.appendTokens({token(u"!"_s, false, u"none"_s)});
    EXPECT_EQ(accumulator.rawOriginalProvisionalText, u"!"_s);
    EXPECT_EQ(accumulator.rawTranslationFinalText, u"Hello there"_s);

    const TranscriptAccumulator settled = accumulator;
    accumulator.appendTokens({});
    EXPECT_EQ(accumulator, settled);
}

TEST(TranscriptAccumulatorTest, OnlyAFinalOriginalFinMarksTheFinalization)
{
    struct Case
    {
        const char *label;
        std::vector<SonioxToken> tokens;
        bool marked;
    };
    const Case cases[] = {
        {"final fin", {token(u"<fin>"_s, true)}, true},
        {"spaced upper case", {token(u"< FIN >"_s, true)}, true},
        {"provisional fin", {token(u"<fin>"_s, false)}, false},
        {"translated fin", {translated(u"<fin>"_s, true)}, false},
        {"closing form", {token(u"</fin>"_s, true)}, false},
        {"end marker", {token(u"<end>"_s, true)}, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        // A fresh accumulator for each case keeps a marker found in one from showing up in the
        // next.
        TranscriptAccumulator accumulator;
        accumulator.appendTokens(test.tokens);
        EXPECT_EQ(accumulator.hasFinalizationMarker, test.marked);
    }
}

TEST(TranscriptAccumulatorTest, MarkersAreRemovedFromWhatIsShown)
{
    EXPECT_EQ(
        removingTranscriptMarkers(u" Hi<end> there< /End >!<FIN></fin>< fin>"), u" Hi there!"_s);
    // Only a whole marker name counts: "ending" begins with "end" but is left in the text.
    EXPECT_EQ(removingTranscriptMarkers(u"<ending> <fine>"), u"<ending> <fine>"_s);

    TranscriptAccumulator accumulator;
    // A translated marker does not mark the finalization, yet it is still removed from the
    // translation shown.
    accumulator.appendTokens({token(u" One"_s, true), token(u"<end>"_s, true),
        translated(u" Eins"_s, true), translated(u"<fin>"_s, true)});
    EXPECT_EQ(accumulator.originalText(), u" One"_s);
    EXPECT_EQ(accumulator.translationText(), u" Eins"_s);
}

TEST(SonioxResponseTest, DecodesRepliesStrictly)
{
    // The adjacent literals join into one JSON object. Members the decoder has no use for, such as
    // "confidence", do not make it fail.
    const auto reply = SonioxResponse::decode(
        R"({"tokens":[{"text":" hi","is_final":true,"language":"en","confidence":0.9},)"
        R"({"text":"Hallo","is_final":false,"translation_status":"translation",)"
        R"("source_language":"en"}],"finished":true,"total_audio_proc_ms":120})");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->tokens);
    ASSERT_EQ(reply->tokens->size(), 2u);
    EXPECT_EQ(
        reply->tokens->at(0), (SonioxToken {u" hi"_s, true, std::nullopt, u"en"_s, std::nullopt}));
    EXPECT_TRUE(reply->tokens->at(1).isTranslation());
    EXPECT_EQ(reply->finished, true);
    EXPECT_FALSE(reply->isError());

    const auto error = SonioxResponse::decode(
        R"({"error_code":400,"error_type":"bad","error_message":"No.","request_id":"abc"})");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isError());
    EXPECT_EQ(error->requestID, u"abc"_s);
    // A reply without "tokens" has no list at all, which differs from an empty list.
    EXPECT_FALSE(error->tokens);

    // A single token with a missing or wrongly typed member makes the whole reply undecodable;
    // numbers and booleans written as text are not converted.
    const char *undecodable[] = {
        R"([])",
        R"({"tokens":[{"text":"a"}]})",
        R"({"tokens":[{"is_final":true}]})",
        R"({"tokens":[{"text":1,"is_final":true}]})",
        R"({"tokens":[{"text":"a","is_final":"yes"}]})",
        R"({"tokens":[{"text":"a","is_final":true,"translation_status":3}]})",
        R"({"tokens":{}})",
        R"({"finished":"true"})",
        R"({"error_code":"400"})",
        R"(not json)",
    };
    for (const char *text : undecodable) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SonioxResponse::decode(text));
    }
}

} // namespace
