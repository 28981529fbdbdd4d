/*
 * Checks strict JSON handling on top of nlohmann::json: parsing to a required top-level type, a
 * nesting limit, typed access to members, and compact writing. Parsing gives a document or
 * nothing. The required accessors give a value or nothing, with a null pointer for objects and
 * arrays, while the optional ones also tell a member of the wrong type from a missing one.
 */
#include "Support/Json.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(JsonTest, ParsesOnlyCompleteDocumentsOfTheRequiredTopLevelType)
{
    // With none, both parsers must refuse the text.
    enum Top { none, object, array };
    struct Case
    {
        const char *text;
        Top accepted;
    };
    const Case cases[] = {
        {R"({"a":1})", object},
        {R"(  {"a":[1,2,{"b":null}]}  )", object},
        {"{}", object},
        {"[]", array},
        {R"([{"a":1},"x"])", array},
        {R"({"text":"caf\u00e9 \ud83d\ude00"})", object},
        {"\"just a string\"", none},
        {"42", none},
        {"null", none},
        {"", none},
        {"   ", none},
        {R"({"a":1} {"b":2})", none},
        {R"({"a":1},)", none},
        {R"({"a":1,})", none},
        {R"([1,2,])", none},
        {R"({'a':1})", none},
        {R"({a:1})", none},
        {R"({"a":1 /* comment */})", none},
        {R"({"a":NaN})", none},
        {R"({"a":01})", none},
        {R"({"a":"unterminated})", none},
        {R"({"a":"lone \ud800 surrogate"})", none},
        {"{\"a\":\"raw\ttab\"}", none},
        {"{\"a\":\"bad \xC3\x28 utf8\"}", none},
        {"{\"a\":\"overlong \xC0\xAF\"}", none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray bytes(c.text);
        // Both parsers see each case, so an array taken by parseObject, or an object by
        // parseArray, fails as well.
        EXPECT_EQ(Json::parseObject(bytes).has_value(), c.accepted == object);
        EXPECT_EQ(Json::parseArray(bytes).has_value(), c.accepted == array);
    }
}

TEST(JsonTest, ADepthLimitRefusesDeeperContainersHoweverDeep)
{
    // `levels` containers around a number, the top-level object first.
    const auto nested = [](int levels, const QByteArray &open, const QByteArray &close) {
        // The outer object is the first level, hence levels - 1 repeats: nested(4, "[", "]") gives
        // {"a":[[[1]]]}.
        return "{\"a\":" + open.repeated(levels - 1) + "1" + close.repeated(levels - 1) + "}";
    };
    struct Case
    {
        const char *name;
        QByteArray text;
        bool accepted;
    };
    // The limit below is 4. The shallow member must not hide the deep one after it, where the
    // object and four arrays make five levels. A million levels must end in a plain refusal rather
    // than exhaust the stack, and the last case is within the limit but fails on its syntax.
    const Case cases[] = {
        {"objects at the limit", nested(4, "{\"a\":", "}"), true},
        {"arrays at the limit", nested(4, "[", "]"), true},
        {"objects one deeper", nested(5, "{\"a\":", "}"), false},
        {"arrays one deeper", nested(5, "[", "]"), false},
        {"a deep member after a shallow one", R"({"s":1,"d":[[[[1]]]]})", false},
        {"a million levels", nested(1000000, "[", "]"), false},
        {"flat but malformed", R"({"a":1,})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = Json::parseObject(c.text, 4);
        EXPECT_EQ(document.has_value(), c.accepted);
        if (c.accepted) {
            // The limit only decides about acceptance; what it lets through equals the document
            // parsed without one.
            EXPECT_EQ(document, Json::parseObject(c.text));
        }
    }
}

TEST(JsonTest, RequiredMembersDemandTheExactJsonType)
{
    // The member big is the largest signed 64-bit integer, and tooBig is one more.
    const auto document = Json::parseObject(R"({
        "string": "Grüße \ud83d\ude00",
        "empty": "",
        "integer": -42,
        "big": 9223372036854775807,
        "tooBig": 9223372036854775808,
        "float": 1.0,
        "exponent": 1e3,
        "true": true,
        "false": false,
        "null": null,
        "numberText": "12",
        "object": {"x": 1},
        "array": [1]
    })");
    ASSERT_TRUE(document);
    const nlohmann::json &d = *document;

    EXPECT_EQ(Json::requiredString(d, "string"), u"Grüße \U0001F600"_s);
    // An empty string is still a value: an optional holding nothing would not equal QString().
    EXPECT_EQ(Json::requiredString(d, "empty"), QString());
    EXPECT_EQ(Json::requiredInteger(d, "integer"), -42);
    EXPECT_EQ(Json::requiredInteger(d, "big"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Json::requiredBool(d, "true"), true);
    EXPECT_EQ(Json::requiredBool(d, "false"), false);
    EXPECT_EQ(Json::requiredNumber(d, "float"), 1.0);
    // A number may be written as an integer, but not the other way round: requiredInteger refuses
    // 1.0 below.
    EXPECT_EQ(Json::requiredNumber(d, "integer"), -42.0);
    ASSERT_NE(Json::requiredObject(d, "object"), nullptr);
    EXPECT_EQ(Json::requiredInteger(*Json::requiredObject(d, "object"), "x"), 1);
    ASSERT_NE(Json::requiredArray(d, "array"), nullptr);
    EXPECT_EQ(Json::asInteger(Json::requiredArray(d, "array")->at(0)), 1);

    const char *notStrings[] = {"integer", "true", "null", "object", "array", "missing"};
    for (const char *key : notStrings) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(Json::requiredString(d, key));
    }
    // 1.0 and 1e3 are whole by value but not written as integers, and tooBig must be refused
    // instead of wrapping to a negative number.
    const char *notIntegers[]
        = {"float", "exponent", "tooBig", "true", "numberText", "null", "missing"};
    for (const char *key : notIntegers) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(Json::requiredInteger(d, key));
    }
    const char *notBools[] = {"integer", "string", "null", "missing"};
    for (const char *key : notBools) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(Json::requiredBool(d, key));
    }
    // Neither a boolean nor digits inside a string are converted to a number.
    EXPECT_FALSE(Json::requiredNumber(d, "true"));
    EXPECT_FALSE(Json::requiredNumber(d, "numberText"));
    EXPECT_EQ(Json::requiredObject(d, "array"), nullptr);
    EXPECT_EQ(Json::requiredObject(d, "null"), nullptr);
    EXPECT_EQ(Json::requiredArray(d, "object"), nullptr);

    // Members of something that is not an object.
    const nlohmann::json array = nlohmann::json::array({1, 2});
    // The key is not taken as an index, and asking an array for a member gives nothing instead of
    // throwing.
    EXPECT_FALSE(Json::requiredInteger(array, "0"));
    EXPECT_FALSE(Json::optionalString(array, "0").wrongType);
}

TEST(JsonTest, OptionalMembersTellMissingFromWrongType)
{
    const auto document
        = Json::parseObject(R"({"name":"Ada","nothing":null,"count":3,"flag":true,"ratio":0.5})");
    ASSERT_TRUE(document);
    const nlohmann::json &d = *document;

    using StringMember = Json::OptionalMember<QString>;
    // The second value is wrongType. A present null equals an absent member, with no value and no
    // wrong type, whereas a number where text belongs sets wrongType and so is not missing.
    EXPECT_EQ(Json::optionalString(d, "name"), (StringMember {u"Ada"_s, false}));
    EXPECT_EQ(Json::optionalString(d, "nothing"), StringMember {});
    EXPECT_EQ(Json::optionalString(d, "absent"), StringMember {});
    EXPECT_TRUE(Json::optionalString(d, "absent").isMissing());
    EXPECT_EQ(Json::optionalString(d, "count"), (StringMember {std::nullopt, true}));
    EXPECT_FALSE(Json::optionalString(d, "count").isMissing());

    EXPECT_EQ(Json::optionalInteger(d, "count").value, 3);
    EXPECT_TRUE(Json::optionalInteger(d, "ratio").wrongType);
    EXPECT_TRUE(Json::optionalInteger(d, "flag").wrongType);
    EXPECT_TRUE(Json::optionalInteger(d, "nothing").isMissing());
    EXPECT_EQ(Json::optionalBool(d, "flag").value, true);
    EXPECT_TRUE(Json::optionalBool(d, "count").wrongType);
    EXPECT_EQ(Json::optionalNumber(d, "ratio").value, 0.5);
    EXPECT_TRUE(Json::optionalNumber(d, "name").wrongType);
}

TEST(JsonTest, SerializesCompactlyInInsertionOrderAndRoundTrips)
{
    // The ordered type keeps zeta before alpha; plain nlohmann::json would sort the keys.
    nlohmann::ordered_json document;
    document["zeta"] = 1;
    document["alpha"] = u"Grüße \"quoted\"\n"_s.toStdString();
    document["list"] = nlohmann::ordered_json::array({true, nullptr});
    const QByteArray text = Json::serialize(document);
    // Letters outside ASCII stay as UTF-8, and only the quotes and the line break are escaped.
    EXPECT_EQ(text,
        QByteArray("{\"zeta\":1,\"alpha\":\"Grüße \\\"quoted\\\"\\n\","
                   "\"list\":[true,null]}"));

    const auto back = Json::parseObject(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(Json::requiredString(*back, "alpha"), u"Grüße \"quoted\"\n"_s);
}

} // namespace
