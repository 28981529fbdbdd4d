/*
 * Translates the vocabulary between JSON and its value types, in both directions. On the way in, a
 * body is parsed to an object, the small readers take its nested parts, and the public functions
 * join them; one missing or malformed part makes the whole result none, never a partial one. On
 * the way out, request bodies become bytes, while a snapshot stays a JSON object for the caller to
 * serialize. No state is kept between calls.
 */
#include "Vocabulary/PersonalVocabularyWire.h"

#include "Backend/CloudRequestID.h"
#include "Support/Iso8601.h"
#include "Support/Json.h"

namespace Quillo::PersonalVocabularyWire {
namespace {

using Iso8601::FractionalSeconds;

// A missing key, a value that is no string and a text that is no accepted date all end as none. A
// time of 10:00:00Z is accepted, 10:00:00.250Z is not.
std::optional<QDateTime> requiredDate(const nlohmann::json &object, std::string_view key)
{
    const auto text = Json::requiredString(object, key);
    if (!text)
        return std::nullopt;
    return Iso8601::parse(*text, FractionalSeconds::excluded);
}

std::optional<PersonalVocabularyTerm> readTerm(const nlohmann::json &object)
{
    auto id = Json::requiredString(object, "id");
    auto clientTermID = Json::requiredString(object, "client_term_id");
    auto term = Json::requiredString(object, "term");
    auto createdAt = requiredDate(object, "created_at");
    auto updatedAt = requiredDate(object, "updated_at");
    if (!id || !clientTermID || !term || !createdAt || !updatedAt)
        return std::nullopt;
    // The values are matched to the fields by position. The first three are all strings, so
    // swapping two of them would still compile.
    return PersonalVocabularyTerm {std::move(*id), std::move(*clientTermID), std::move(*term),
        std::move(*createdAt), std::move(*updatedAt)};
}

std::optional<PersonalVocabularyLimits> readLimits(const nlohmann::json &object)
{
    const auto maxTerms = Json::requiredInteger(object, "max_terms");
    const auto maxTermCharacters = Json::requiredInteger(object, "max_term_characters");
    const auto maxTotalCharacters = Json::requiredInteger(object, "max_total_characters");
    // This tests whether the numbers are there, not what they are: a limit of 0 is read as 0.
    if (!maxTerms || !maxTermCharacters || !maxTotalCharacters)
        return std::nullopt;
    return PersonalVocabularyLimits {*maxTerms, *maxTermCharacters, *maxTotalCharacters};
}

// The counts are not compared with one another: requested 5, created 2 and skipped 2 is read as it
// stands.
std::optional<PersonalVocabularyImportSummary> readSummary(const nlohmann::json &object)
{
    const auto requested = Json::requiredInteger(object, "requested");
    const auto created = Json::requiredInteger(object, "created");
    const auto skippedExisting = Json::requiredInteger(object, "skipped_existing");
    if (!requested || !created || !skippedExisting)
        return std::nullopt;
    return PersonalVocabularyImportSummary {*requested, *created, *skippedExisting};
}

// UTF-8 is what the JSON library expects in its strings; it refuses other bytes when it
// serializes.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Uses the same precision as requiredDate, so a date written here can be read back. Milliseconds
// are lost.
std::string wireDate(const QDateTime &moment)
{
    return utf8(Iso8601::format(moment, FractionalSeconds::excluded));
}

} // namespace

std::optional<PersonalVocabularySnapshot> readSnapshot(const nlohmann::json &object)
{
    const auto revision = Json::requiredInteger(object, "revision");
    const nlohmann::json *limitsObject = Json::requiredObject(object, "limits");
    const nlohmann::json *itemsArray = Json::requiredArray(object, "items");
    if (!revision || !limitsObject || !itemsArray)
        return std::nullopt;
    const auto limits = readLimits(*limitsObject);
    if (!limits)
        return std::nullopt;
    PersonalVocabularySnapshot snapshot {*revision, *limits, {}};
    snapshot.items.reserve(qsizetype(itemsArray->size()));
    for (const nlohmann::json &element : *itemsArray) {
        // One unreadable term fails the snapshot: 200 items with one bad date give none, not 199
        // items.
        auto term = readTerm(element);
        if (!term)
            return std::nullopt;
        snapshot.items.append(std::move(*term));
    }
    return snapshot;
}

std::optional<PersonalVocabularySnapshot> readSnapshot(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    return readSnapshot(*object);
}

std::optional<PersonalVocabularyImportResponse> readImportResponse(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const nlohmann::json *snapshotObject = Json::requiredObject(*object, "snapshot");
    const nlohmann::json *summaryObject = Json::requiredObject(*object, "summary");
    if (!snapshotObject || !summaryObject)
        return std::nullopt;
    // Both parts must be read: a good snapshot with a broken summary is refused as a whole.
    auto snapshot = readSnapshot(*snapshotObject);
    const auto summary = readSummary(*summaryObject);
    if (!snapshot || !summary)
        return std::nullopt;
    return PersonalVocabularyImportResponse {std::move(*snapshot), *summary};
}

// A body that is not JSON, lacks the error object or lacks its code gives the same none, so the
// caller has to decide by the status alone.
std::optional<QString> readErrorCode(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const nlohmann::json *error = Json::requiredObject(*object, "error");
    if (!error)
        return std::nullopt;
    return Json::requiredString(*error, "code");
}

// The keys mirror those in readTerm, readLimits and readSnapshot. Change both sides together, or a
// written snapshot can no longer be read.
nlohmann::ordered_json snapshotObject(const PersonalVocabularySnapshot &snapshot)
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const PersonalVocabularyTerm &item : snapshot.items) {
        items.push_back({
            {"id", utf8(item.id)},
            {"client_term_id", utf8(item.clientTermID)},
            {"term", utf8(item.term)},
            {"created_at", wireDate(item.createdAt)},
            {"updated_at", wireDate(item.updatedAt)},
        });
    }
    return {
        {"revision", snapshot.revision},
        {"limits",
            {
                {"max_terms", snapshot.limits.maxTerms},
                {"max_term_characters", snapshot.limits.maxTermCharacters},
                {"max_total_characters", snapshot.limits.maxTotalCharacters},
            }},
        {"items", std::move(items)},
    };
}

// The id is sent as given, unlike in importBody, so the caller passes it through cloudRequestID
// first.
QByteArray addTermBody(const QString &clientTermID, const QString &term)
{
    return Json::serialize({{"client_term_id", utf8(clientTermID)}, {"term", utf8(term)}});
}

QByteArray updateTermBody(const QString &term)
{
    return Json::serialize({{"term", utf8(term)}});
}

QByteArray importBody(const QList<PersonalVocabularyImportRequestItem> &items)
{
    // Starting from an explicit array makes an empty list go out as an empty array; a default JSON
    // value would be null.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const PersonalVocabularyImportRequestItem &item : items)
        array.push_back({{"client_term_id", utf8(cloudRequestID(item.clientTermID))},
            {"term", utf8(item.term)}});
    return Json::serialize({{"items", std::move(array)}});
}

} // namespace Quillo::PersonalVocabularyWire
