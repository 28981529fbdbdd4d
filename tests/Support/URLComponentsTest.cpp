/*
 * Checks a strict URL parser that either splits an absolute URL into decoded parts or returns
 * nothing. Optional parts keep the difference between missing and present but empty, and query
 * items keep their order, case and repeats. The refused inputs show that one bad character or
 * escape rejects the whole URL.
 */
#include "Support/URLComponents.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(URLComponentsTest, SplitsEachPartAndKeepsTheSchemeAsWritten)
{
    // The user and the port are left out of the host, and %74 decodes to "t", which gives "Auth".
    // The item "y" has no equals sign, so its value is absent rather than empty.
    const auto parts = URLComponents::parse(u"QuiLLo://user@Au%74h:8080/a%20b/c?x=1&y#frag%21");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, u"QuiLLo"_s);
    EXPECT_EQ(parts->host, u"Auth"_s);
    EXPECT_EQ(parts->path, u"/a b/c"_s);
    EXPECT_EQ(parts->queryItems,
        (QList<URLQueryItem> {{u"x"_s, u"1"_s}, {u"y"_s, std::nullopt}}));
    EXPECT_EQ(parts->fragment, u"frag!"_s);
}

TEST(URLComponentsTest, TellsAbsentPartsFromEmptyOnes)
{
    struct Case
    {
        const char16_t *url;
        std::optional<QString> host;
        std::optional<QList<URLQueryItem>> query;
        std::optional<QString> fragment;
    };
    const Case cases[] = {
        {u"mailto:someone", std::nullopt, std::nullopt, std::nullopt},
        {u"a://", u""_s, std::nullopt, std::nullopt},
        {u"a://h?", u"h"_s, QList<URLQueryItem> {}, std::nullopt},
        {u"a://h#", u"h"_s, std::nullopt, u""_s},
        {u"a://h?#", u"h"_s, QList<URLQueryItem> {}, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.url).toStdString());
        const auto parts = URLComponents::parse(c.url);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->queryItems, c.query);
        EXPECT_EQ(parts->fragment, c.fragment);
    }
}

TEST(URLComponentsTest, ReadsQueryItemsWithoutFoldingOrMerging)
{
    // Only the first equals sign splits an item, so "k=v=w" has the value "v=w". The empty piece
    // between two ampersands still counts as an item, and a plus sign is not turned into a space.
    const auto parts = URLComponents::parse(u"a://h?k&k=&k=v=w&K=%C3%A9&=x&&plus=a+b");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->queryItems,
        (QList<URLQueryItem> {{u"k"_s, std::nullopt}, {u"k"_s, u""_s}, {u"k"_s, u"v=w"_s},
            {u"K"_s, u"é"_s}, {u""_s, u"x"_s}, {u""_s, std::nullopt},
            {u"plus"_s, u"a+b"_s}}));
}

TEST(URLComponentsTest, RefusesWhatIsNoAbsoluteURL)
{
    // The escapes fail in different ways: cut short, not hexadecimal, or decoding to bytes that
    // are not valid UTF-8, such as a lone C3.
    const char16_t *const refused[] = {
        u"",
        u"//auth/callback",
        u"/callback?code=1",
        u"1quillo://auth",
        u"qu_illo://auth",
        u"quillo://auth/call back",
        u"quillo://auth/callbäck",
        u"quillo://auth/callback?code=%",
        u"quillo://auth/callback?code=%4",
        u"quillo://auth/callback?code=%zz",
        u"quillo://auth/callback?code=%C3",
        u"quillo://auth/callback?code=%FF",
        u"quillo://auth/callback#a#b",
        u"quillo://auth:80x/callback",
        u"quillo://auth/callback\n",
    };
    for (const char16_t *url : refused) {
        SCOPED_TRACE(QString::fromUtf16(url).toStdString());
        EXPECT_FALSE(URLComponents::parse(url));
    }
}

} // namespace
