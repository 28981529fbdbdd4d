/*
 * Translates history records, uploads, pages and preferences between JSON and the program's
 * structs. Decoding is strict: a required member that is missing or of the wrong type makes the
 * result empty instead of partly filled. The larger objects are read member by member through a
 * StrictReader that is asked once, at the end, whether all went well; small replies use the Json
 * helpers directly. Encoding builds ordered JSON, so members come out in the order listed here,
 * with dates and UUIDs in forms the decoders accept.
 */
#include "History/CloudHistoryCoding.h"

#include "Support/Iso8601.h"
#include "Support/Json.h"

namespace Quillo::CloudHistoryCoding {

namespace {

// Reads the members of one object; the first missing or mistyped member marks the whole
// object as unreadable, and later reads give placeholders that are never used.
class StrictReader
{
public:
    // A value that is not an object starts out unreadable, and nothing ever sets the flag back to
    // true.
    explicit StrictReader(const nlohmann::json &object)
        : object(object), readable(object.is_object())
    { }

    bool isReadable() const { return readable; }

    QString string(const char *key) { return check(Json::requiredString(object, key)); }
    qint64 integer(const char *key) { return check(Json::requiredInteger(object, key)); }
    bool boolean(const char *key) { return check(Json::requiredBool(object, key)); }
    // Text that is present but does not parse as a date fails the object just as a missing member
    // does.
    QDateTime date(const char *key)
    {
        const auto text = Json::requiredString(object, key);
        return check(
            text ? Iso8601::parse(*text, Iso8601::FractionalSeconds::excluded) : std::nullopt);
    }
    QUuid uuid(const char *key)
    {
        const auto text = Json::requiredString(object, key);
        return check(text ? parseUUID(*text) : std::nullopt);
    }
    // A status name without a matching enumerator fails the whole object, so a new status has to
    // be known to the enum before records that carry it can be read.
    CloudHistoryStatus status(const char *key)
    {
        const auto text = Json::requiredString(object, key);
        return check(text ? fromRawValue<CloudHistoryStatus>(*text) : std::nullopt);
    }

private:
    // The canonical hyphenated form only, in either case: no braces, no other spelling.
    static std::optional<QUuid> parseUUID(const QString &text)
    {
        // fromString gives a null UUID for text it cannot parse, so the comparison with the
        // printed form is the real test: 36 characters that are no UUID differ from what the null
        // one prints. A braced UUID has 38 characters and fails on length. The input is lowered
        // because toString prints lower case.
        const QUuid uuid = QUuid::fromString(text);
        if (text.size() != 36 || uuid.toString(QUuid::WithoutBraces) != text.toLower())
            return std::nullopt;
        return uuid;
    }

    template<typename T>
    T check(std::optional<T> value)
    {
        if (!value) {
            readable = false;
            return T {};
        }
        return std::move(*value);
    }

    // Only a reference, so the JSON must outlive the reader; the decoders below keep it in scope
    // until their last read.
    const nlohmann::json &object;
    bool readable;
};

// The one check a decoder makes, so it has to follow the last read: a member read afterwards could
// fail unnoticed.
template<typename T>
std::optional<T> readable(StrictReader &reader, T value)
{
    if (!reader.isReadable())
        return std::nullopt;
    return value;
}

// nlohmann strings hold UTF-8, which is what toStdString produces.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

// Uses the same option as StrictReader::date, so that a date written here can be read back; change
// the two together.
QString formatDate(const QDateTime &date)
{
    return Iso8601::format(date, Iso8601::FractionalSeconds::excluded);
}

// Upper case is only the written form: parseUUID lowers its input before comparing, so the result
// reads back.
QString formatUUID(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Only the presence and type of the two numbers are checked here, not their range, so a caller
// gets a zero or negative count of days as it came.
std::optional<CloudHistoryPreferences> decodePreferences(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    StrictReader reader(*object);
    CloudHistoryPreferences preferences;
    preferences.retentionDays = reader.integer("retention_days");
    preferences.hardDeleteDays = reader.integer("hard_delete_days");
    return readable(reader, preferences);
}

// No member is optional: an object that lacks even `audio_filename` is refused as a whole. Reading
// goes on after a failure, and the half-filled record is then dropped.
std::optional<CloudHistoryRecord> decodeRecord(const nlohmann::json &object)
{
    StrictReader reader(object);
    CloudHistoryRecord record;
    record.id = reader.string("id");
    record.clientRecordID = reader.uuid("client_record_id");
    record.occurredAt = reader.date("occurred_at");
    record.sourceApplication = reader.string("source_application");
    record.sourceText = reader.string("source_text");
    record.text = reader.string("text");
    record.operation = reader.string("operation");
    record.targetLanguage = reader.string("target_language");
    record.processingOutcome = reader.string("processing_outcome");
    record.status = reader.status("status");
    record.safeError = reader.string("safe_error");
    record.deviceName = reader.string("device_name");
    record.audioFilename = reader.string("audio_filename");
    record.audioDurationMS = reader.integer("audio_duration_ms");
    record.audioBytes = reader.integer("audio_bytes");
    record.updatedAt = reader.date("updated_at");
    return readable(reader, std::move(record));
}

// A body that is no object and an object with an unreadable member both give nothing; the caller
// cannot tell them apart.
std::optional<CloudHistoryRecord> decodeRecord(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    return object ? decodeRecord(*object) : std::nullopt;
}

std::optional<CloudHistoryPage> decodePage(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    // Points into `object`, which therefore has to stay alive until the loop below ends.
    const nlohmann::json *items = Json::requiredArray(*object, "items");
    const auto hasMore = Json::requiredBool(*object, "has_more");
    if (!items || !hasMore)
        return std::nullopt;
    CloudHistoryPage page;
    page.hasMore = *hasMore;
    page.items.reserve(qsizetype(items->size()));
    // One unreadable record refuses the page: if the second of three fails, the first is dropped
    // with it and the third is never read. The caller thus never takes a shortened list for a
    // complete one.
    for (const nlohmann::json &item : *items) {
        auto record = decodeRecord(item);
        if (!record)
            return std::nullopt;
        page.items.append(std::move(*record));
    }
    return page;
}

// Only `id` is looked at; whatever else the reply holds is not checked.
std::optional<QString> decodeRetryResponse(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    return object ? Json::requiredString(*object, "id") : std::nullopt;
}

std::optional<QString> decodeFileToken(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    return object ? Json::requiredString(*object, "token") : std::nullopt;
}

// Also reads what encode wrote for a pending upload, so the member names and types of the two must
// stay in step. A member added here as required makes pending uploads stored without it
// unreadable.
std::optional<CloudHistoryUpload> decodeUpload(const nlohmann::json &object)
{
    StrictReader reader(object);
    CloudHistoryUpload upload;
    upload.clientRecordID = reader.uuid("client_record_id");
    upload.occurredAt = reader.date("occurred_at");
    upload.sourceApplication = reader.string("source_application");
    upload.sourceText = reader.string("source_text");
    upload.text = reader.string("text");
    upload.operation = reader.string("operation");
    upload.style = reader.string("style");
    upload.customInstruction = reader.string("custom_instruction");
    upload.targetLanguage = reader.string("target_language");
    upload.processingOutcome = reader.string("processing_outcome");
    upload.status = reader.status("status");
    upload.safeError = reader.string("safe_error");
    upload.removeTrailingPeriod = reader.boolean("remove_trailing_period");
    upload.audioDurationMS = reader.integer("audio_duration_ms");
    upload.audioBytes = reader.integer("audio_bytes");
    upload.audioSHA256 = reader.string("audio_sha256");
    upload.installationID = reader.string("installation_id");
    upload.deviceName = reader.string("device_name");
    upload.platform = reader.string("platform");
    upload.appVersion = reader.string("app_version");
    upload.osVersion = reader.string("os_version");
    return readable(reader, std::move(upload));
}

std::optional<PendingHistoryUpload> decodePendingUpload(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const auto it = object->find("payload");
    if (it == object->end())
        return std::nullopt;
    // Any JSON value may stand under the key; the reader inside decodeUpload refuses one that is
    // not an object.
    auto payload = decodeUpload(*it);
    // A missing file name is accepted and leaves the field empty, but one of the wrong type
    // refuses the entry, so that it does not pass for an upload without audio. The key is in camel
    // case, unlike the payload's members, and must match the one encode writes.
    const auto audioFilename = Json::optionalString(*object, "audioFilename");
    if (!payload || audioFilename.wrongType)
        return std::nullopt;
    return PendingHistoryUpload {std::move(*payload), audioFilename.value};
}

nlohmann::ordered_json encode(const CloudHistoryRecord &record)
{
    // nlohmann makes an object of a list whose elements are all pairs that start with a string;
    // one element of another shape would turn the whole into an array.
    return {
        {"id", utf8(record.id)},
        {"text", utf8(record.text)},
        {"operation", utf8(record.operation)},
        {"status", utf8(rawValue(record.status))},
        {"client_record_id", utf8(formatUUID(record.clientRecordID))},
        {"occurred_at", utf8(formatDate(record.occurredAt))},
        {"source_application", utf8(record.sourceApplication)},
        {"source_text", utf8(record.sourceText)},
        {"target_language", utf8(record.targetLanguage)},
        {"processing_outcome", utf8(record.processingOutcome)},
        {"safe_error", utf8(record.safeError)},
        {"device_name", utf8(record.deviceName)},
        {"audio_filename", utf8(record.audioFilename)},
        {"audio_duration_ms", record.audioDurationMS},
        {"audio_bytes", record.audioBytes},
        {"updated_at", utf8(formatDate(record.updatedAt))},
    };
}

// Durations, sizes and the period flag stay JSON numbers and a boolean, as decodeUpload reads them
// with integer and boolean; as text they would fail there.
nlohmann::ordered_json encode(const CloudHistoryUpload &upload)
{
    return {
        {"text", utf8(upload.text)},
        {"operation", utf8(upload.operation)},
        {"style", utf8(upload.style)},
        {"status", utf8(rawValue(upload.status))},
        {"platform", utf8(upload.platform)},
        {"client_record_id", utf8(formatUUID(upload.clientRecordID))},
        {"occurred_at", utf8(formatDate(upload.occurredAt))},
        {"source_application", utf8(upload.sourceApplication)},
        {"source_text", utf8(upload.sourceText)},
        {"custom_instruction", utf8(upload.customInstruction)},
        {"target_language", utf8(upload.targetLanguage)},
        {"processing_outcome", utf8(upload.processingOutcome)},
        {"safe_error", utf8(upload.safeError)},
        {"remove_trailing_period", upload.removeTrailingPeriod},
        {"audio_duration_ms", upload.audioDurationMS},
        {"audio_bytes", upload.audioBytes},
        {"audio_sha256", utf8(upload.audioSHA256)},
        {"installation_id", utf8(upload.installationID)},
        {"device_name", utf8(upload.deviceName)},
        {"app_version", utf8(upload.appVersion)},
        {"os_version", utf8(upload.osVersion)},
    };
}

nlohmann::ordered_json encode(const PendingHistoryUpload &upload)
{
    // An absent file name is left out altogether instead of being written as null.
    nlohmann::ordered_json object {{"payload", encode(upload.payload)}};
    if (upload.audioFilename)
        object["audioFilename"] = utf8(*upload.audioFilename);
    return object;
}

nlohmann::ordered_json retentionBody(qint64 days)
{
    // The outer braces matter: 30 days gives {"retention_days": 30}, while a single pair of braces
    // would give an array of the name and the number.
    return {{"retention_days", days}};
}

} // namespace Quillo::CloudHistoryCoding
