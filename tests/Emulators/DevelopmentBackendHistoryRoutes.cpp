/*
 * Keeps the history records of all users in memory, serves them over the backend's routes, and
 * turns them into JSON and back. Most routes go through signedIn, which finds the caller from the
 * Authorization header and hands the handler the DevelopmentHistory and the user's id. Audio takes
 * another way: a signed-in caller asks for a file token and then passes it in the query of the
 * file's address. A retry only queues a failed record; later listings move it on until it is
 * completed.
 */
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentBackendRequestChecks.h"
#include "Emulators/DevelopmentBackendRoutes.h"
#include "Emulators/DevelopmentHistory.h"

#include "History/CloudHistoryCoding.h"
#include "History/HistoryRetention.h"
#include "Support/Json.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using namespace DevelopmentBackendChecks;

// Dates as the real backend writes them: whole seconds.
QDateTime now()
{
    // Taking the milliseconds off rounds down: 12:00:05.750 less 750 ms is 12:00:05.000.
    QDateTime moment = QDateTime::currentDateTimeUtc();
    return moment.addMSecs(-moment.time().msec());
}

BackendReply preferencesReply(const DevelopmentHistory &history, const QString &userID)
{
    return BackendReply::json(
        200, {{"retention_days", history.retentionDays(userID)}, {"hard_delete_days", 30}});
}

BackendReply notFound()
{
    return errorReply(404, "not_found", "The record does not exist.");
}

// The routes of the history, each answering only for the caller's own records.
class HistoryRoutes
{
public:
    explicit HistoryRoutes(DevelopmentBackend &backend) : backend(&backend) { }

    // Paths are registered without a leading slash, and the handlers count path sections on that
    // basis. A handler for a path ending in an asterisk cuts the variable part out itself.
    void install() const
    {
        backend->handle("GET", u"api/quillo/v1/history/preferences"_s,
            signedIn([](DevelopmentHistory &history, const QString &userID,
                         const BackendRequest &) { return preferencesReply(history, userID); }));
        backend->handle("PUT", u"api/quillo/v1/history/preferences"_s,
            signedIn(&HistoryRoutes::updatePreferences));
        backend->handle("GET", u"api/quillo/v1/history/records"_s, signedIn(&HistoryRoutes::list));
        backend->handle(
            "POST", u"api/quillo/v1/history/records"_s, signedIn(&HistoryRoutes::upload));
        backend->handle("DELETE", u"api/quillo/v1/history/records"_s,
            signedIn(
                [](DevelopmentHistory &history, const QString &userID, const BackendRequest &) {
                    history.removeAll(userID);
                    return BackendReply {204, {}, {}};
                }));
        backend->handle("DELETE", u"api/quillo/v1/history/records/*"_s,
            signedIn([](DevelopmentHistory &history, const QString &userID,
                         const BackendRequest &request) {
                // Sections count from 0, so in api/quillo/v1/history/records/abc section 5 is
                // "abc". Everything after it belongs to the id too, slashes included.
                const QString id = request.path.section(u'/', 5);
                return history.remove(userID, id) ? BackendReply {204, {}, {}} : notFound();
            }));
        backend->handle("POST", u"api/quillo/v1/history/records/*"_s,
            signedIn([](DevelopmentHistory &history, const QString &userID,
                         const BackendRequest &request) {
                // For records/abc/retry the rest is "abc/retry", which splits into the id and the
                // action. Any other number of pieces or another action is answered as not found.
                const QStringList rest = request.path.section(u'/', 5).split(u'/');
                if (rest.size() != 2 || rest[1] != u"retry"_s)
                    return notFound();
                // An unknown id, another user's record, a record that has not failed and one
                // without audio all give this same reply.
                if (!history.retry(userID, rest[0]))
                    return errorReply(400, "not_retryable", "The record cannot be retried.");
                return BackendReply::json(200, {{"id", rest[0].toStdString()}});
            }));
        backend->handle("POST", u"api/files/token"_s,
            signedIn([](DevelopmentHistory &history, const QString &, const BackendRequest &) {
                return BackendReply::json(200, {{"token", history.issueFileToken().toStdString()}});
            }));
        // This pointer is fetched once, when the routes are installed, while the signedIn handlers
        // look the history up at every request. The history must therefore exist before install()
        // runs.
        DevelopmentHistory *history = DevelopmentHistory::of(*backend);
        backend->handle("GET", u"api/files/quillo_transcriptions/*"_s,
            [history](const BackendRequest &request) {
                // In api/files/quillo_transcriptions/abc/name.m4a section 3 onwards is
                // "abc/name.m4a", the record's id and its file name.
                const QStringList rest = request.path.section(u'/', 3).split(u'/');
                const auto *stored = rest.size() == 2 ? history->record(rest[0]) : nullptr;
                // The token is checked before the outcome of the lookup is used, so a bad token
                // gets 403 whether or not the record exists.
                if (!history->isFileToken(request.query.queryItemValue(u"token"_s)))
                    return errorReply(403, "forbidden", "The file token is not valid.");
                if (!stored || stored->record.audioFilename != rest[1] || stored->audio.isEmpty())
                    return notFound();
                return BackendReply {200, stored->audio, {{"Content-Type", "audio/mp4"}}};
            });
    }

private:
    using Handler = BackendReply (*)(DevelopmentHistory &, const QString &, const BackendRequest &);

    // Wraps a handler, either a lambda or a static method, so that it runs only for a known user.
    // The closure copies the backend pointer instead of capturing this, because
    // installHistoryRoutes uses a temporary HistoryRoutes that is gone by the time requests
    // arrive.
    template<typename Function>
    DevelopmentBackend::Handler signedIn(Function function) const
    {
        return [backend = backend, function](const BackendRequest &request) {
            // A backend without accounts answers like one that does not know the token: 401.
            const DevelopmentAccounts *accounts = DevelopmentAccounts::of(*backend);
            const auto *user = accounts
                ? accounts->userForToken(QString::fromUtf8(request.header("Authorization")))
                : nullptr;
            if (!user)
                return unauthorizedReply();
            return function(*DevelopmentHistory::of(*backend), user->id, request);
        };
    }

    static BackendReply updatePreferences(
        DevelopmentHistory &history, const QString &userID, const BackendRequest &request)
    {
        const auto body = request.json();
        // The -1 stays when the body is not JSON, has more than the one member, or holds no
        // integer under that name, and historyRetention then judges it like any other number of
        // days.
        std::int64_t days = -1;
        if (body && body->size() == 1)
            days = Json::requiredInteger(*body, "retention_days").value_or(-1);
        if (request.header("Content-Type") != "application/json" || !historyRetention(days))
            return errorReply(400, "invalid_request", "The request is not valid.");
        // The value is narrowed to int only after historyRetention has accepted the full 64-bit
        // number.
        history.setRetentionDays(userID, int(days));
        return preferencesReply(history, userID);
    }

    static BackendReply list(
        DevelopmentHistory &history, const QString &userID, const BackendRequest &request)
    {
        // A missing page reads as an empty string, which toInt reports as invalid, so the
        // parameter is required. Pages count from 1.
        bool valid = false;
        const int page = request.query.queryItemValue(u"page"_s).toInt(&valid);
        if (!valid || page < 1)
            return errorReply(400, "invalid_request", "The page is not valid.");
        // Listing is what drives retries: after a retry the first listing shows the record as
        // processing and the second as completed. This has to come before records(), which returns
        // copies that would still show the old status.
        history.advanceRetries();
        const QList<DevelopmentHistory::StoredRecord> records = history.records(userID);
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        // With a page size of 20 and 45 records, page 3 starts at 40, the loop runs from 40 to 44,
        // and has_more is false because 45 is not above 60. A page past the end gives an empty
        // list, not an error. The cast comes before the multiplication so that a large page number
        // is not multiplied as int.
        const qsizetype first = qsizetype(page - 1) * history.pageSize;
        for (qsizetype index = first; index < std::min(records.size(), first + history.pageSize);
             ++index)
            items.push_back(CloudHistoryCoding::encode(records[index].record));
        const bool hasMore = records.size() > first + history.pageSize;
        nlohmann::ordered_json reply {{"items", items}, {"has_more", hasMore}};
        return {200, Json::serialize(reply), {{"Content-Type", "application/json"}}};
    }

    // Expects the metadata as the first part and, optionally, the audio as the second. A record
    // without audio is valid.
    static BackendReply upload(
        DevelopmentHistory &history, const QString &userID, const BackendRequest &request)
    {
        const QByteArray boundary = formBoundary(request);
        const auto parts = boundary.isEmpty() ? std::nullopt : formParts(request.body, boundary);
        if (!parts || parts->size() > 2
            || parts->first().disposition != "form-data; name=\"metadata\""
            || parts->first().contentType != "application/json")
            return errorReply(400, "invalid_request", "The request is not valid.");
        const auto metadata = Json::parseObject(parts->first().content);
        const auto upload = metadata ? CloudHistoryCoding::decodeUpload(*metadata) : std::nullopt;
        if (!upload)
            return errorReply(400, "invalid_metadata", "The metadata is not valid.");
        QByteArray audio;
        if (parts->size() == 2) {
            if (parts->at(1).disposition != "form-data; name=\"audio\"; filename=\"recording.m4a\""
                || parts->at(1).contentType != "audio/mp4")
                return errorReply(400, "invalid_request", "The request is not valid.");
            audio = parts->at(1).content;
        }
        // The client's own record id makes an upload repeatable: sending it again adds nothing and
        // returns the record stored the first time, even if the new content differs. Only the
        // caller's records are searched, so two users may use the same client id. With
        // refuseRepeatedUploads set, the repeat gets 409 instead.
        const QList<DevelopmentHistory::StoredRecord> existing = history.records(userID);
        const auto repeated = std::find_if(
            existing.begin(), existing.end(), [&](const DevelopmentHistory::StoredRecord &stored) {
                return stored.record.clientRecordID == upload->clientRecordID;
            });
        if (repeated != existing.end()) {
            if (history.refuseRepeatedUploads)
                return errorReply(409, "duplicate_record", "The record was uploaded already.");
            return {200, Json::serialize(CloudHistoryCoding::encode(repeated->record)),
                {{"Content-Type", "application/json"}}};
        }

        // The id, the audio file name and the update time are left for store() to fill in, so the
        // reply must be made from its return value and not from this object.
        CloudHistoryRecord record;
        record.clientRecordID = upload->clientRecordID;
        record.occurredAt = upload->occurredAt;
        record.sourceApplication = upload->sourceApplication;
        record.sourceText = upload->sourceText;
        record.text = upload->text;
        record.operation = upload->operation;
        record.targetLanguage = upload->targetLanguage;
        record.processingOutcome = upload->processingOutcome;
        record.status = upload->status;
        record.safeError = upload->safeError;
        record.deviceName = upload->deviceName;
        record.audioDurationMS = upload->audioDurationMS;
        record.audioBytes = audio.size();
        const CloudHistoryRecord stored = history.store(userID, record, audio);
        return {200, Json::serialize(CloudHistoryCoding::encode(stored)),
            {{"Content-Type", "application/json"}}};
    }

    // The backend owns its handlers, so it outlives them.
    DevelopmentBackend *backend;
};

} // namespace

// Being a child of the backend ties its lifetime to the backend's and is also what lets of() find
// it.
DevelopmentHistory::DevelopmentHistory(DevelopmentBackend &backend) : QObject(&backend) { }

// Gives null until a history has been created for this backend.
DevelopmentHistory *DevelopmentHistory::of(DevelopmentBackend &backend)
{
    return backend.findChild<DevelopmentHistory *>(QString(), Qt::FindDirectChildrenOnly);
}

// Returns copies, newest first, that stay valid when the stored list changes. The sort is stable,
// so records with the same time keep the order in which they were stored.
QList<DevelopmentHistory::StoredRecord> DevelopmentHistory::records(const QString &userID) const
{
    QList<StoredRecord> mine;
    for (const StoredRecord &entry : stored) {
        if (entry.userID == userID)
            mine.append(entry);
    }
    std::stable_sort(
        mine.begin(), mine.end(), [](const StoredRecord &left, const StoredRecord &right) {
            return left.record.occurredAt > right.record.occurredAt;
        });
    return mine;
}

// Searches the records of all users, since the file route knows no user. The pointer leads into
// the stored list, so it must not be kept across a call that adds or removes records.
const DevelopmentHistory::StoredRecord *DevelopmentHistory::record(const QString &id) const
{
    const auto found = std::find_if(stored.begin(), stored.end(),
        [&](const StoredRecord &entry) { return entry.record.id == id; });
    return found == stored.end() ? nullptr : &*found;
}

// Fills in only what the caller left out, so a record can be stored with a chosen id, file name or
// update time. The id has to be settled first because the file name is built from it: "abc" gives
// recording_abc.m4a.
CloudHistoryRecord DevelopmentHistory::store(
    const QString &userID, CloudHistoryRecord record, QByteArray audio)
{
    if (record.id.isEmpty())
        record.id = DevelopmentAccounts::makeRecordID();
    if (!audio.isEmpty() && record.audioFilename.isEmpty())
        record.audioFilename = u"recording_"_s + record.id + u".m4a"_s;
    if (!record.updatedAt.isValid())
        record.updatedAt = now();
    stored.append({record, std::move(audio), userID});
    return record;
}

// User and id must both match, so asking for another user's record removes nothing and returns
// false.
bool DevelopmentHistory::remove(const QString &userID, const QString &id)
{
    return stored.removeIf([&](const StoredRecord &entry) {
        return entry.userID == userID && entry.record.id == id;
    }) > 0;
}

void DevelopmentHistory::removeAll(const QString &userID)
{
    stored.removeIf([&](const StoredRecord &entry) { return entry.userID == userID; });
}

// Also forgets the retention choice, which removeAll leaves in place when a user merely empties
// the history.
void DevelopmentHistory::removeUser(const QString &userID)
{
    removeAll(userID);
    retention.remove(userID);
}

// Needs a failed record that has audio. The old error text stays on the record until
// advanceRetries completes it.
bool DevelopmentHistory::retry(const QString &userID, const QString &id)
{
    for (StoredRecord &entry : stored) {
        if (entry.userID == userID && entry.record.id == id
            && entry.record.status == CloudHistoryStatus::failed && !entry.audio.isEmpty()) {
            entry.record.status = CloudHistoryStatus::queued;
            entry.record.updatedAt = now();
            return true;
        }
    }
    return false;
}

// Moves queued and processing records of all users one step. The else matters: a record just moved
// from queued to processing must not be completed in the same call, or a listing would never show
// it as processing.
void DevelopmentHistory::advanceRetries()
{
    for (StoredRecord &entry : stored) {
        if (entry.record.status == CloudHistoryStatus::processing) {
            entry.record.status = CloudHistoryStatus::completed;
            entry.record.safeError.clear();
        } else if (entry.record.status == CloudHistoryStatus::queued) {
            entry.record.status = CloudHistoryStatus::processing;
        }
    }
}

// Id128 gives 32 hexadecimal digits without braces or hyphens, which fit into a query unescaped.
// Tokens are not part of state(), so restoring a state does not bring them back.
QString DevelopmentHistory::issueFileToken()
{
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    fileTokens.insert(token);
    return token;
}

// The audio is written as Base64 because a JSON string must be valid Unicode text and cannot hold
// arbitrary bytes.
nlohmann::json DevelopmentHistory::state() const
{
    nlohmann::json savedRetention = nlohmann::json::object();
    for (auto entry = retention.cbegin(); entry != retention.cend(); ++entry)
        savedRetention[entry.key().toStdString()] = entry.value();
    nlohmann::json savedRecords = nlohmann::json::array();
    for (const StoredRecord &entry : stored) {
        savedRecords.push_back({{"user", entry.userID.toStdString()},
            {"record", CloudHistoryCoding::encode(entry.record)},
            {"audio", entry.audio.toBase64().toStdString()}});
    }
    return {{"retention", savedRetention}, {"records", savedRecords}};
}

// Reads what state() writes. A malformed entry is skipped by itself and the rest are still loaded.
// Records are appended to those already held, so restoring the same state twice would hold them
// twice.
void DevelopmentHistory::restore(const nlohmann::json &state)
{
    if (const nlohmann::json *savedRetention = Json::requiredObject(state, "retention")) {
        for (const auto &[userID, days] : savedRetention->items()) {
            if (const auto value = Json::asInteger(days))
                retention.insert(QString::fromStdString(userID), int(*value));
        }
    }
    if (const nlohmann::json *savedRecords = Json::requiredArray(state, "records")) {
        for (const nlohmann::json &saved : *savedRecords) {
            const auto userID = Json::requiredString(saved, "user");
            const nlohmann::json *object = Json::requiredObject(saved, "record");
            const auto record = object ? CloudHistoryCoding::decodeRecord(*object) : std::nullopt;
            const auto audio = Json::requiredString(saved, "audio");
            if (userID && record && audio)
                stored.append({*record, QByteArray::fromBase64(audio->toLatin1()), *userID});
        }
    }
}

// Creates the history only when the backend has none, so a second call keeps the stored records.
// The backend owns the new object as its parent. It must exist before install(), which takes a
// pointer to it for the file route.
void installHistoryRoutes(DevelopmentBackend &backend)
{
    if (!DevelopmentHistory::of(backend))
        new DevelopmentHistory(backend);
    HistoryRoutes(backend).install();
}

} // namespace Quillo
