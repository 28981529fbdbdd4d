#include "History/DecodedPageMemo.h"

#include "History/CloudHistoryCoding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

QByteArray memoPage(const QString &text, bool hasMore)
{
    const nlohmann::json record = {{"id", "abc123def456ghi"},
        {"client_record_id", "6ba7b810-9dad-11d1-80b4-00c04fd430c8"},
        {"occurred_at", "2025-03-01T08:09:10Z"}, {"source_application", "Mail"},
        {"source_text", "raw"}, {"text", text.toStdString()}, {"operation", "cleanup"},
        {"target_language", ""}, {"processing_outcome", "succeeded"}, {"status", "completed"},
        {"safe_error", ""}, {"device_name", "Desk"}, {"audio_filename", "a.m4a"},
        {"audio_duration_ms", 1200}, {"audio_bytes", 3400}, {"updated_at", "2025-03-01T08:09:12Z"}};
    return QByteArray::fromStdString(
        nlohmann::json {{"items", {record}}, {"has_more", hasMore}}.dump());
}

// Whether `page` is the memo's copy of an earlier decode: its text shares that decode's data.
bool sharesText(const std::optional<CloudHistoryPage> &page, const CloudHistoryPage &earlier)
{
    return page && page->items.value(0).text.constData() == earlier.items.value(0).text.constData();
}

} // namespace

// Every page comes back as its body says; only a body the memo decoded at the same place in the
// last listing, under the same token, is not decoded again.
TEST(DecodedPageMemoTest, ReturnsEachBodyAsItDecodesAndReusesOnlyTheSameBody)
{
    DecodedPageMemo memo;
    const QString token = u"token-a"_s;
    const auto first = memo.decode(token, 0, memoPage(u"One"_s, true));
    const auto second = memo.decode(token, 1, memoPage(u"Two"_s, false));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first, CloudHistoryCoding::decodePage(memoPage(u"One"_s, true)));

    // The same first page again, a changed second one.
    const auto firstAgain = memo.decode(token, 0, memoPage(u"One"_s, true));
    EXPECT_EQ(firstAgain, first);
    EXPECT_TRUE(sharesText(firstAgain, *first));
    const auto changed = memo.decode(token, 1, memoPage(u"Twice"_s, true));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->items.value(0).text, u"Twice"_s);
    EXPECT_TRUE(changed->hasMore);

    struct Case
    {
        const char *name;
        QString token;
        qsizetype index;
        QByteArray body;
        std::optional<QString> text;
        bool reused;
    };
    const Case cases[] = {
        {"the changed page, now known", token, 1, memoPage(u"Twice"_s, true), u"Twice"_s, true},
        {"the first page's body at another place", token, 2, memoPage(u"One"_s, true), u"One"_s,
            false},
        {"an undecodable body", token, 0, "{\"items\": [}", std::nullopt, false},
        // The failure dropped the pages from there: the listing starts again.
        {"the first page after the failure", token, 0, memoPage(u"One"_s, true), u"One"_s, false},
        {"the first page under another token", u"token-b"_s, 0, memoPage(u"One"_s, true), u"One"_s,
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = memo.decode(c.token, c.index, c.body);
        EXPECT_EQ(page ? std::optional(page->items.value(0).text) : std::nullopt, c.text);
        if (c.text)
            EXPECT_EQ(sharesText(page, c.index == 1 ? *changed : *first), c.reused);
    }
}

// A listing that ended earlier forgets the pages after its end.
TEST(DecodedPageMemoTest, ForgetsThePagesAfterTheListingsEnd)
{
    DecodedPageMemo memo;
    const QString token = u"token"_s;
    ASSERT_TRUE(memo.decode(token, 0, memoPage(u"One"_s, true)));
    const auto second = memo.decode(token, 1, memoPage(u"Two"_s, false));
    ASSERT_TRUE(second);
    memo.keepFirst(1);

    const auto again = memo.decode(token, 1, memoPage(u"Two"_s, false));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *second);
    EXPECT_FALSE(sharesText(again, *second));
}
