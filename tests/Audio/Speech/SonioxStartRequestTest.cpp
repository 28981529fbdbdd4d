/*
 * Checks the JSON text that a start request encodes to. One test parses it and compares the whole
 * object, so a missing, changed or surplus key fails; the other looks at the raw text, since
 * parsing would hide spacing.
 */
#include "Audio/Speech/SonioxStartRequest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

nlohmann::json decoded(const SonioxStartRequest &request)
{
    return nlohmann::json::parse(request.encoded().toStdString());
}

const nlohmann::json scalarKeys = {
    {"api_key", "key-1"},
    {"model", "stt-rt-v5"},
    {"audio_format", "pcm_s16le"},
    {"sample_rate", 16000},
    {"num_channels", 1},
    {"enable_language_identification", true},
    {"enable_endpoint_detection", true},
    {"max_endpoint_delay_ms", 800},
};

TEST(SonioxStartRequestTest, OptionalPartsAppearOnlyWhenHeld)
{
    struct Case
    {
        const char *label;
        QStringList terms;
        std::optional<QString> target;
        nlohmann::json extra;
    };
    const Case cases[] = {
        {"plain", {}, std::nullopt, nlohmann::json::object()},
        {"translation", {}, u"de"_s,
            {{"translation", {{"type", "one_way"}, {"target_language", "de"}}}}},
        {"terms", {u"Quillo"_s, u"Zyrtec"_s}, std::nullopt,
            {{"context", {{"terms", {"Quillo", "Zyrtec"}}}}}},
        {"both", {u"Ärzte"_s}, u"fr"_s,
            {{"context", {{"terms", {"Ärzte"}}}},
                {"translation", {{"type", "one_way"}, {"target_language", "fr"}}}}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        // Each case starts from a fresh copy of the common keys; update adds the case's top-level
        // members, so the plain case expects exactly the scalar keys.
        nlohmann::json expected = scalarKeys;
        expected.update(test.extra);
        EXPECT_EQ(decoded(SonioxStartRequest::make(u"key-1"_s, test.terms, test.target)), expected);
    }
}

TEST(SonioxStartRequestTest, IsCompactAndNeverWritesNull)
{
    SonioxStartRequest request = SonioxStartRequest::make(u"k"_s, {}, std::nullopt);
    // The context is set here but left at its defaults, so encoding must leave out the key
    // altogether instead of writing an empty object or null.
    request.context = SonioxStartRequest::Context {};
    const QString text = request.encoded();
    EXPECT_FALSE(text.contains(u"null"_s));
    EXPECT_FALSE(text.contains(u"context"_s));
    EXPECT_FALSE(text.contains(u": "_s));
    EXPECT_FALSE(text.contains(u'\n'));
}

} // namespace
