/*
 * Serves the vocabulary routes of the development backend and keeps each user's terms in a
 * DevelopmentVocabularies object owned by the backend. A request's token leads to an account and
 * from there to that user's stored snapshot. Changes are made on a copy, checked against the
 * limits, and written back only when they pass, so a refused request leaves the stored snapshot as
 * it was. Single changes end in commit, which raises the revision and replies with the new
 * snapshot; import stores its own result because its reply also carries a summary.
 */
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentBackendRequestChecks.h"
#include "Emulators/DevelopmentBackendRoutes.h"
#include "Emulators/DevelopmentVocabularies.h"

#include "Support/Json.h"
#include "Support/Unicode.h"
#include "Vocabulary/PersonalVocabularyRules.h"
#include "Vocabulary/PersonalVocabularyWire.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using namespace DevelopmentBackendChecks;

// The collection's path; installVocabularyRoutes adds a wildcard to it for the routes of a single
// term.
const QString termsRoute = u"api/quillo/v1/vocabulary/terms"_s;

// The vocabularies of the backend's users, kept as the real service keeps them: terms
// normalised, within the standard limits, each change a new revision.
class Vocabularies
{
public:
    explicit Vocabularies(DevelopmentBackend &backend) : backend(backend) { }

    BackendReply fetch(const BackendRequest &request)
    {
        PersonalVocabularySnapshot *vocabulary = of(request);
        return vocabulary ? snapshotReply(*vocabulary) : unauthorizedReply();
    }

    // Adds one term under an id chosen by the client. That id is compared before the term is
    // looked at, so a repeated id gets client_term_conflict even when the term itself is invalid
    // or a duplicate.
    BackendReply add(const BackendRequest &request)
    {
        PersonalVocabularySnapshot *vocabulary = of(request);
        if (!vocabulary)
            return unauthorizedReply();
        const auto body = stringObject(request, {"client_term_id", "term"});
        const QString clientTermID = body ? stringMember(*body, "client_term_id") : QString();
        if (!body || !isRequestID(clientTermID))
            return errorReply(400, "invalid_request", "The request body is not valid.");
        for (const PersonalVocabularyTerm &item : vocabulary->items) {
            if (item.clientTermID == clientTermID)
                return errorReply(409, "client_term_conflict", "The client term id is taken.");
        }
        PersonalVocabularySnapshot changed = *vocabulary;
        if (const auto refused = insert(changed, clientTermID, stringMember(*body, "term")))
            return *refused;
        return commit(*vocabulary, std::move(changed));
    }

    // Replaces the text of the term named by the last path segment. The body is checked before the
    // term is looked up, so a bad body sent to an unknown id gets 400, not 404.
    BackendReply update(const BackendRequest &request)
    {
        PersonalVocabularySnapshot *vocabulary = of(request);
        if (!vocabulary)
            return unauthorizedReply();
        const auto body = stringObject(request, {"term"});
        if (!body)
            return errorReply(400, "invalid_request", "The request body is not valid.");
        const qsizetype index = indexOf(*vocabulary, request);
        if (index < 0)
            return errorReply(404, "term_not_found", "No such term.");
        const auto normalized = normalizedVocabularyTerm(stringMember(*body, "term"));
        if (!normalized)
            return errorReply(400, "invalid_term", "The term is not valid.");
        PersonalVocabularySnapshot changed = *vocabulary;
        // The index was found in the stored snapshot and fits the copy, whose items have the same
        // order. The ids stay as they are; only the text and the time of change are replaced.
        PersonalVocabularyTerm &edited = changed.items[index];
        edited.term = normalized.value().term;
        edited.updatedAt = now();
        // An edit can clash with another term or push the total length over the limit, so the
        // whole changed vocabulary is checked again.
        if (const auto refused = checked(changed))
            return *refused;
        return commit(*vocabulary, std::move(changed));
    }

    // Removes one term. Nothing is checked afterwards, since a smaller vocabulary cannot newly
    // break a limit or repeat a key. Removing the same id again gets 404.
    BackendReply remove(const BackendRequest &request)
    {
        PersonalVocabularySnapshot *vocabulary = of(request);
        if (!vocabulary)
            return unauthorizedReply();
        const qsizetype index = indexOf(*vocabulary, request);
        if (index < 0)
            return errorReply(404, "term_not_found", "No such term.");
        PersonalVocabularySnapshot changed = *vocabulary;
        changed.items.removeAt(index);
        return commit(*vocabulary, std::move(changed));
    }

    // Empties the vocabulary. The revision goes up even if there was nothing to remove, because
    // commit raises it without comparing.
    BackendReply clear(const BackendRequest &request)
    {
        PersonalVocabularySnapshot *vocabulary = of(request);
        if (!vocabulary)
            return unauthorizedReply();
        PersonalVocabularySnapshot changed = *vocabulary;
        changed.items.clear();
        return commit(*vocabulary, std::move(changed));
    }

    // Creates the terms whose key is new and skips the others; all or nothing.
    BackendReply import(const BackendRequest &request)
    {
        PersonalVocabularySnapshot *vocabulary = of(request);
        if (!vocabulary)
            return unauthorizedReply();
        const auto body = request.header("Content-Type") == "application/json"
            ? Json::parseObject(request.body)
            : std::nullopt;
        // The body must be an object whose one member is the "items" array; a further member is
        // refused like a missing one.
        const nlohmann::json *items
            = body && body->size() == 1 ? Json::requiredArray(*body, "items") : nullptr;
        // This limits the length of the list sent; the size of the resulting vocabulary is checked
        // item by item in insert.
        if (!items || items->empty()
            || std::int64_t(items->size()) > PersonalVocabularyLimits::standardMaxTerms)
            return errorReply(400, "invalid_request", "The request body is not valid.");
        PersonalVocabularySnapshot changed = *vocabulary;
        std::int64_t created = 0;
        for (const nlohmann::json &item : *items) {
            const auto clientTermID = Json::requiredString(item, "client_term_id");
            const auto term = Json::requiredString(item, "term");
            // An item must hold exactly the two members read above. Returning here drops the copy,
            // so items accepted earlier in the loop are not stored either.
            if (!clientTermID || !term || item.size() != 2 || !isRequestID(*clientTermID))
                return errorReply(400, "invalid_request", "The request body is not valid.");
            // The 409 for a key already there means skip; other refusals end the import. As insert
            // works on the growing copy, a term repeated within the list is skipped the second
            // time.
            if (const auto refused = insert(changed, *clientTermID, *term)) {
                if (refused->status != 409)
                    return *refused;
                continue;
            }
            ++created;
        }
        const std::int64_t requested = std::int64_t(items->size());
        // One import is one revision however many terms it creates, and none if all were skipped.
        // Five items of which two are already held give requested 5, created 3, skipped_existing
        // 2, and revision 7 becomes 8.
        if (created > 0)
            changed.revision += 1;
        *vocabulary = changed;
        return BackendReply::json(200,
            {{"snapshot", PersonalVocabularyWire::snapshotObject(changed)},
                {"summary",
                    {{"requested", requested}, {"created", created},
                        {"skipped_existing", requested - created}}}});
    }

private:
    // The current UTC time cut to whole seconds: 12:00:05.750 becomes 12:00:05.000.
    static QDateTime now()
    {
        const QDateTime moment = QDateTime::currentDateTimeUtc();
        return moment.addMSecs(-moment.time().msec());
    }

    static BackendReply snapshotReply(const PersonalVocabularySnapshot &snapshot)
    {
        return BackendReply::json(200, PersonalVocabularyWire::snapshotObject(snapshot));
    }

    // Finds the term whose id is the last segment of the request's path, so ".../terms/abc" looks
    // for "abc". Returns -1 when there is none; callers must test for that before indexing.
    static qsizetype indexOf(
        const PersonalVocabularySnapshot &vocabulary, const BackendRequest &request)
    {
        const QString id = request.path.section(u'/', -1);
        for (qsizetype i = 0; i < vocabulary.items.size(); ++i) {
            if (vocabulary.items[i].id == id)
                return i;
        }
        return -1;
    }

    // The refusal of a vocabulary that breaks the limits or holds a key twice.
    static std::optional<BackendReply> checked(const PersonalVocabularySnapshot &vocabulary)
    {
        // The validator gives one error for several faults, so the lines below work out which it
        // was: too many terms, then too many characters, and what is left counts as a repeated
        // key. Other results of the validator are let through.
        if (validateVocabularySnapshot(vocabulary) != PersonalVocabularyError::invalidResponse)
            return std::nullopt;
        if (vocabulary.items.size() > PersonalVocabularyLimits::standardMaxTerms)
            return errorReply(400, "vocabulary_limit_reached", "The vocabulary is full.");
        // Counted with scalarCount because QString::size would count a character outside the basic
        // plane, such as most emoji, as two.
        std::int64_t total = 0;
        for (const PersonalVocabularyTerm &item : vocabulary.items)
            total += Unicode::scalarCount(item.term);
        if (total > PersonalVocabularyLimits::standardMaxTotalCharacters)
            return errorReply(400, "vocabulary_limit_reached", "The vocabulary is full.");
        return errorReply(409, "duplicate_term", "The term is already in the vocabulary.");
    }

    // Adds the term, normalised, or the refusal: 400 for a term that is not valid or a full
    // vocabulary, 409 for a key already there.
    static std::optional<BackendReply> insert(
        PersonalVocabularySnapshot &vocabulary, const QString &clientTermID, const QString &raw)
    {
        const auto normalized = normalizedVocabularyTerm(raw);
        if (!normalized)
            return errorReply(400, "invalid_term", "The term is not valid.");
        const QDateTime moment = now();
        // The term is tried on a copy, so after a refusal the caller's vocabulary is unchanged and
        // import can go on with the next item.
        PersonalVocabularySnapshot changed = vocabulary;
        changed.items.append({DevelopmentAccounts::makeRecordID(), clientTermID,
            normalized.value().term, moment, moment});
        if (auto refused = checked(changed))
            return refused;
        vocabulary = std::move(changed);
        return std::nullopt;
    }

    // Puts a changed copy in place of the stored snapshot. The revision is taken from the stored
    // one, so stored revision 4 becomes 5 whatever number the copy carries.
    static BackendReply commit(
        PersonalVocabularySnapshot &vocabulary, PersonalVocabularySnapshot changed)
    {
        changed.revision = vocabulary.revision + 1;
        vocabulary = std::move(changed);
        return snapshotReply(vocabulary);
    }

    // The vocabulary of the request's account; nullptr when the token is not one issued.
    PersonalVocabularySnapshot *of(const BackendRequest &request)
    {
        // Without an accounts object no token can be resolved, so each request then counts as
        // unauthorised.
        const DevelopmentAccounts *accounts = DevelopmentAccounts::of(backend);
        const DevelopmentAccounts::User *user = accounts
            ? accounts->userForToken(QString::fromUtf8(request.header("Authorization")))
            : nullptr;
        // The object is there because installVocabularyRoutes makes it before it registers a
        // handler. A user's first request creates an empty entry. The pointer leads into the hash,
        // so use it within the request and do not keep it while entries are added or removed.
        return user ? &DevelopmentVocabularies::of(backend)->vocabulary(user->id) : nullptr;
    }

    DevelopmentBackend &backend;
};

} // namespace

// The backend becomes the parent, which both deletes this object and lets of() find it.
DevelopmentVocabularies::DevelopmentVocabularies(DevelopmentBackend &backend)
    : QObject(&backend) { }

DevelopmentVocabularies *DevelopmentVocabularies::of(DevelopmentBackend &backend)
{
    return backend.findChild<DevelopmentVocabularies *>(QString(), Qt::FindDirectChildrenOnly);
}

nlohmann::json DevelopmentVocabularies::state() const
{
    nlohmann::json saved = nlohmann::json::object();
    for (auto entry = byUser.cbegin(); entry != byUser.cend(); ++entry)
        saved[entry.key().toStdString()] = PersonalVocabularyWire::snapshotObject(entry.value());
    return saved;
}

// Adds the saved vocabularies to those held: a user present in both gets the saved one, and users
// missing from the saved state keep theirs. A state that is not an object changes nothing.
void DevelopmentVocabularies::restore(const nlohmann::json &state)
{
    if (!state.is_object())
        return;
    for (const auto &[userID, saved] : state.items()) {
        if (const auto snapshot = PersonalVocabularyWire::readSnapshot(saved))
            byUser.insert(QString::fromStdString(userID), *snapshot);
    }
}

void installVocabularyRoutes(DevelopmentBackend &backend)
{
    // An object already there is kept together with its vocabularies; a second one would leave it
    // open which of them of() finds.
    if (!DevelopmentVocabularies::of(backend))
        new DevelopmentVocabularies(backend);
    // Shared by all the handlers below, so it lives until the last of them is gone.
    const auto vocabularies = std::make_shared<Vocabularies>(backend);
    const QString termRoute = termsRoute + u"/*"_s;
    backend.handle("GET", termsRoute,
        [vocabularies](const BackendRequest &request) { return vocabularies->fetch(request); });
    backend.handle("POST", termsRoute,
        [vocabularies](const BackendRequest &request) { return vocabularies->add(request); });
    backend.handle("DELETE", termsRoute,
        [vocabularies](const BackendRequest &request) { return vocabularies->clear(request); });
    backend.handle("PATCH", termRoute,
        [vocabularies](const BackendRequest &request) { return vocabularies->update(request); });
    backend.handle("DELETE", termRoute,
        [vocabularies](const BackendRequest &request) { return vocabularies->remove(request); });
    backend.handle("POST", u"api/quillo/v1/vocabulary/import"_s,
        [vocabularies](const BackendRequest &request) { return vocabularies->import(request); });
}

} // namespace Quillo
