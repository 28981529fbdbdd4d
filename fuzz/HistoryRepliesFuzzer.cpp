#include "FuzzInput.h"
#include "History/CloudHistoryCoding.h"
#include "History/TranscriptionRecord.h"
#include "Support/Json.h"

#include <cstdlib>

using namespace Quillo;

namespace {

// The wire writes the years 0001 to 9999 in UTC; a date beyond them is written empty.
bool isWritable(const QDateTime &date)
{
    return !CloudHistoryCoding::formatDate(date).isEmpty();
}

// A record as the history page shows it, and written back in the wire's form it reads again as
// itself.
void checkRecord(const CloudHistoryRecord &record)
{
    const TranscriptionRecord entry = TranscriptionRecord::fromCloudItem(record);
    (void)entry.isRightToLeft();
    (void)entry.hasText();
    if (!isWritable(record.occurredAt) || !isWritable(record.updatedAt))
        return;
    const QByteArray written = Json::serialize(CloudHistoryCoding::encode(record));
    if (CloudHistoryCoding::decodeRecord(written) != record)
        std::abort();
}

// A queued upload as the store lists it, and written back as the outbox keeps it, it reads
// again as itself.
void checkQueuedUpload(const PendingHistoryUpload &upload)
{
    const CloudHistoryUpload &payload = upload.payload;
    (void)TranscriptionRecord::cloudMetadata(
        payload.operation, payload.processingOutcome, payload.targetLanguage);
    if (!isWritable(payload.occurredAt))
        return;
    const QByteArray written = Json::serialize(CloudHistoryCoding::encode(upload));
    if (CloudHistoryCoding::decodePendingUpload(written) != upload)
        std::abort();
}

} // namespace

// Every reply of the history routes (a listing page, a record, the preferences, a retry, a file
// token) and a queued upload as the outbox reads it back from disk.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    (void)CloudHistoryCoding::decodePreferences(bytes);
    (void)CloudHistoryCoding::decodeRetryResponse(bytes);
    (void)CloudHistoryCoding::decodeFileToken(bytes);
    if (const auto page = CloudHistoryCoding::decodePage(bytes)) {
        for (const CloudHistoryRecord &record : page->items)
            checkRecord(record);
    }
    if (const auto record = CloudHistoryCoding::decodeRecord(bytes))
        checkRecord(*record);
    if (const auto upload = CloudHistoryCoding::decodePendingUpload(bytes))
        checkQueuedUpload(*upload);
    return 0;
}
