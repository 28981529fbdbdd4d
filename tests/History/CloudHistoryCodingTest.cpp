/*
 * Checks the JSON forms of cloud history: records and pages from the server, preferences, small
 * replies, and the pending uploads kept on disk. The helpers build a valid body, and the tests
 * change one detail at a time to show which input is refused as a whole. Decoding answers with an
 * empty optional on bad input, so the tests assert a result before they look inside it. Times are
 * compared in UTC and to the whole second.
 */
#include "History/CloudHistoryCoding.h"
#include "History/HistoryRetention.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// A record that decodes. Its UUID is in lower case, and the key "extra" shows that unknown keys do
// not make a record fail.
nlohmann::json recordJson()
{
    return {{"id", "abc123def456ghi"}, {"client_record_id", "6ba7b810-9dad-11d1-80b4-00c04fd430c8"},
        {"occurred_at", "2025-03-01T08:09:10Z"}, {"source_application", "Mail"},
        {"source_text", "raw"}, {"text", "Text"}, {"operation", "cleanup"}, {"target_language", ""},
        {"processing_outcome", "succeeded"}, {"status", "completed"}, {"safe_error", ""},
        {"device_name", "Desk"}, {"audio_filename", "a.m4a"}, {"audio_duration_ms", 1200},
        {"audio_bytes", 3400}, {"updated_at", "2025-03-01T08:09:12Z"}, {"extra", true}};
}

QByteArray page(const nlohmann::json &items, bool hasMore)
{
    return QByteArray::fromStdString(
        nlohmann::json {{"items", items}, {"has_more", hasMore}}.dump());
}

QByteArray bytes(const nlohmann::json &json)
{
    return QByteArray::fromStdString(json.dump());
}

TEST(CloudHistoryCodingTest, ReadsARecordStrictly)
{
    const auto record = CloudHistoryCoding::decodeRecord(recordJson());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->clientRecordID, QUuid(u"{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}"_s));
    EXPECT_EQ(record->occurredAt, QDateTime(QDate(2025, 3, 1), QTime(8, 9, 10), Qt::UTC));
    EXPECT_EQ(record->status, CloudHistoryStatus::completed);
    EXPECT_EQ(record->audioBytes, 3400);
    // Written back with the UUID in upper case.
    EXPECT_EQ(CloudHistoryCoding::encode(*record)["client_record_id"],
        "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");

    // One field of a valid record is replaced per row, so a refusal can come from that value
    // alone: a fraction of a second, a space for the T, a status in the wrong case or unknown, a
    // UUID in braces, a number that is not whole, a null, and a number for a string.
    const struct
    {
        const char *key;
        nlohmann::json value;
    } broken[] = {
        {"occurred_at", "2025-03-01T08:09:10.250Z"},
        {"occurred_at", "2025-03-01 08:09:10Z"},
        {"status", "Completed"},
        {"status", "archived"},
        {"client_record_id", "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"},
        {"audio_bytes", 3.5},
        {"text", nullptr},
        {"device_name", 7},
    };
    for (const auto &[key, value] : broken) {
        nlohmann::json object = recordJson();
        object[key] = value;
        EXPECT_FALSE(CloudHistoryCoding::decodeRecord(object)) << key << " " << value.dump();
    }
    nlohmann::json missing = recordJson();
    missing.erase("updated_at");
    EXPECT_FALSE(CloudHistoryCoding::decodeRecord(missing));
}

TEST(CloudHistoryCodingTest, OneBadRecordFailsItsPage)
{
    nlohmann::json bad = recordJson();
    bad["status"] = "deleted";
    // A braced list of two objects becomes a JSON array here; nlohmann::json makes an object just
    // of lists whose elements are all pairs that start with a string.
    EXPECT_FALSE(CloudHistoryCoding::decodePage(page({recordJson(), bad}, false)));
    const auto empty = CloudHistoryCoding::decodePage(page(nlohmann::json::array(), false));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.isEmpty());
    // The two records share one id and both stay: decoding a page does not drop duplicates.
    const auto two = CloudHistoryCoding::decodePage(page({recordJson(), recordJson()}, true));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->items.size(), 2);
    EXPECT_TRUE(two->hasMore);
}

// Decoding and meaning are separate steps: 14 days is read as the server sent it, and
// historyRetention() then finds no choice for it. Zero is a choice of its own, disabled, while -1
// is none. A body without hard_delete_days does not decode.
TEST(CloudHistoryCodingTest, AnyRetentionDecodesButOnlyFiveAreRetentions)
{
    const auto preferences = CloudHistoryCoding::decodePreferences(
        bytes({{"retention_days", 14}, {"hard_delete_days", 30}}));
    ASSERT_TRUE(preferences);
    EXPECT_EQ(preferences->retentionDays, 14);
    EXPECT_EQ(historyRetention(14), std::nullopt);
    EXPECT_EQ(historyRetention(-1), std::nullopt);
    EXPECT_EQ(historyRetention(60), HistoryRetention::sixtyDays);
    EXPECT_EQ(historyRetention(0), HistoryRetention::disabled);
    EXPECT_FALSE(CloudHistoryCoding::decodePreferences(bytes({{"retention_days", 30}})));
}

TEST(CloudHistoryCodingTest, SmallReplies)
{
    EXPECT_EQ(CloudHistoryCoding::decodeFileToken(bytes({{"token", "t"}})), u"t"_s);
    // Neither a bare status nor an empty body yields a value, and neither is an error for the
    // caller to catch.
    EXPECT_EQ(CloudHistoryCoding::decodeRetryResponse(bytes({{"status", "queued"}})), std::nullopt);
    EXPECT_EQ(CloudHistoryCoding::decodeRetryResponse(""), std::nullopt);
    EXPECT_EQ(Json::serialize(CloudHistoryCoding::retentionBody(7)), "{\"retention_days\":7}");
}

TEST(CloudHistoryCodingTest, AnUploadRoundTripsWithoutItsFraction)
{
    CloudHistoryUpload upload;
    upload.clientRecordID = QUuid::createUuid();
    upload.occurredAt = QDateTime(QDate(2025, 3, 1), QTime(8, 9, 10, 250), Qt::UTC);
    upload.text = u"Hi"_s;
    upload.status = CloudHistoryStatus::failed;
    upload.removeTrailingPeriod = true;
    const PendingHistoryUpload pending {upload, u"x.m4a"_s};
    const QByteArray stored = Json::serialize(CloudHistoryCoding::encode(pending));
    // The stored keys keep the order they were written in: sorted by name, "operation" would come
    // before "text".
    EXPECT_TRUE(stored.startsWith("{\"payload\":{\"text\":\"Hi\",\"operation\":\"\",\"style\""));
    const auto read = CloudHistoryCoding::decodePendingUpload(stored);
    ASSERT_TRUE(read);
    // The upload was made at 08:09:10.250 and reads back as 08:09:10, so it equals the original
    // once 250 ms are taken off.
    EXPECT_NE(read->payload, upload);
    upload.occurredAt = upload.occurredAt.addMSecs(-250);
    EXPECT_EQ(*read, (PendingHistoryUpload {upload, u"x.m4a"_s}));

    const QByteArray withoutAudio
        = Json::serialize(CloudHistoryCoding::encode(PendingHistoryUpload {upload, std::nullopt}));
    // An absent recording is written as a missing key, yet an explicit null is read as well. A
    // payload key such as os_version has to be there.
    EXPECT_FALSE(withoutAudio.contains("audioFilename"));
    nlohmann::json nullAudio = nlohmann::json::parse(withoutAudio.toStdString());
    nullAudio["audioFilename"] = nullptr;
    EXPECT_TRUE(CloudHistoryCoding::decodePendingUpload(bytes(nullAudio)));
    nullAudio["payload"].erase("os_version");
    EXPECT_FALSE(CloudHistoryCoding::decodePendingUpload(bytes(nullAudio)));
}

} // namespace
