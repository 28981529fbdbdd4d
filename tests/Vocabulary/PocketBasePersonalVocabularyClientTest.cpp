/*
 * Runs the vocabulary client against a development backend and checks both ends: the result the
 * caller receives and the requests the backend recorded. The fixture signs in an account for each
 * test, and the session token is passed with every call instead of being held by the client.
 * Within a test, later calls build on the vocabulary that earlier ones left behind. Where a
 * particular status or body is needed, a reply is scripted for a method and path before the client
 * is called. The transport test uses a manual clock and a stop source to end requests that get no
 * answer.
 */
#include "Vocabulary/PocketBasePersonalVocabularyClient.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"
#include "Fakes/ScriptedReplies.h"
#include "Vocabulary/PersonalVocabularyRules.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Error = PersonalVocabularyError;

// Without a leading slash, so that the routes resolve relative to the base URL. The backend
// records request paths in the same form, which lets the tests compare them directly.
const QString termsRoute = u"api/quillo/v1/vocabulary/terms"_s;
const QString importRoute = u"api/quillo/v1/vocabulary/import"_s;

QStringList termsOf(const PersonalVocabularySnapshot &snapshot)
{
    QStringList terms;
    for (const PersonalVocabularyTerm &item : snapshot.items)
        terms.append(item.term);
    return terms;
}

class PocketBasePersonalVocabularyClientTest : public testing::Test
{
protected:
    // Runs a task to its end and hands back its result, so the tests read as plain sequential
    // calls.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(std::move(task));
    }

    // Must stay the first member: the sign-in and the client below both use it while they are
    // being constructed, and it has to be destroyed after them.
    DevelopmentBackend backend;
    const QString sessionToken
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    PocketBasePersonalVocabularyClient client {backend.baseURL(), backend.sessionConfiguration()};
};

TEST_F(PocketBasePersonalVocabularyClientTest, EveryOperationEndsWithTheWholeValidVocabulary)
{
    // The outer spaces are gone from the stored term, as the next check shows.
    const auto added = run(client.addTerm(u"  Orbit "_s, sessionToken, {}));
    ASSERT_TRUE(added.hasValue());
    EXPECT_EQ(termsOf(added.value()), QStringList {u"Orbit"_s});
    EXPECT_EQ(validateVocabularySnapshot(added.value()), std::nullopt);

    // ORBIT differs from the stored Orbit only in case, so of 2 items sent 1 is added and 1 is
    // not, which gives the summary 2, 1, 1.
    const auto imported = run(client.importTerms(
        {{QUuid::createUuid(), u"Quillo"_s}, {QUuid::createUuid(), u"ORBIT"_s}}, sessionToken, {}));
    ASSERT_TRUE(imported.hasValue());
    EXPECT_EQ(termsOf(imported.value().snapshot), (QStringList {u"Orbit"_s, u"Quillo"_s}));
    EXPECT_EQ(imported.value().summary, (PersonalVocabularyImportSummary {2, 1, 1}));

    // Orbit comes first in the snapshot. Its id survives the rename, so the same id serves for the
    // update and the delete, and the renamed term keeps its place.
    const QString orbitID = imported.value().snapshot.items[0].id;
    const auto updated = run(client.updateTerm(orbitID, u"Orbiter"_s, sessionToken, {}));
    ASSERT_TRUE(updated.hasValue());
    EXPECT_EQ(termsOf(updated.value()), (QStringList {u"Orbiter"_s, u"Quillo"_s}));

    const auto deleted = run(client.deleteTerm(orbitID, sessionToken, {}));
    ASSERT_TRUE(deleted.hasValue());
    EXPECT_EQ(termsOf(deleted.value()), QStringList {u"Quillo"_s});

    // Fetching changes nothing, so the snapshot must equal the one the delete returned.
    const auto fetched = run(client.fetchTerms(sessionToken, {}));
    ASSERT_TRUE(fetched.hasValue());
    EXPECT_EQ(fetched.value(), deleted.value());

    const auto cleared = run(client.clearTerms(sessionToken, {}));
    ASSERT_TRUE(cleared.hasValue());
    EXPECT_TRUE(cleared.value().items.isEmpty());
    // Clearing moves the revision forward. Only the order is checked, not a particular number.
    EXPECT_GT(cleared.value().revision, fetched.value().revision);
}

TEST_F(PocketBasePersonalVocabularyClientTest, TheDevelopmentBackendKeepsTheLimits)
{
    // Fills the vocabulary with term 0 to term 199. That is only 1,490 characters (10 terms of 6,
    // 90 of 7 and 100 of 8), so it is the number of terms that leaves no room for another, and
    // this too is reported as totalCharacterLimit.
    QList<PersonalVocabularyImportRequestItem> full;
    for (int i = 0; i < 200; ++i)
        full.append({QUuid::createUuid(), u"term %1"_s.arg(i)});
    ASSERT_TRUE(run(client.importTerms(full, sessionToken, {})).hasValue());
    EXPECT_EQ(failure(run(client.addTerm(u"one more"_s, sessionToken, {}))),
        PersonalVocabularyFailure(Error::totalCharacterLimit));
    // The vocabulary is still full here, so an invalid term is reported as invalid ahead of the
    // limit.
    EXPECT_EQ(failure(run(client.addTerm(u"---"_s, sessionToken, {}))),
        PersonalVocabularyFailure(Error::invalidTerm));
    EXPECT_EQ(failure(run(client.fetchTerms(u"not-a-session"_s, {}))),
        PersonalVocabularyFailure(Error::unauthorized));
}

TEST_F(PocketBasePersonalVocabularyClientTest, RequestsCarryTheTokenAndOnlyBodiesAContentType)
{
    const auto first = run(client.addTerm(u"Orbit"_s, sessionToken, {}));
    ASSERT_TRUE(first.hasValue());
    const QString id = first.value().items[0].id;
    // The duplicate is still sent to the backend, so this call adds a second POST to the recorded
    // requests.
    ASSERT_TRUE(run(client.addTerm(u"Orbit"_s, sessionToken, {})).error()
        == PersonalVocabularyFailure(Error::duplicateTerm));
    ASSERT_TRUE(run(client.fetchTerms(sessionToken, {})).hasValue());
    // Changing only the case of a term does not make it a duplicate of itself.
    ASSERT_TRUE(run(client.updateTerm(id, u"orbit"_s, sessionToken, {})).hasValue());
    ASSERT_TRUE(run(client.deleteTerm(id, sessionToken, {})).hasValue());
    ASSERT_TRUE(run(client.clearTerms(sessionToken, {})).hasValue());
    ASSERT_TRUE(
        run(client.importTerms({{QUuid::createUuid(), u"Quillo"_s}}, sessionToken, {})).hasValue());

    const QList<BackendRequest> requests = backend.requests();
    // Listed in the order of the calls above. Deleting one term and clearing all share the DELETE
    // method and differ only in the id at the end of the path.
    const QList<std::pair<QByteArray, QString>> expected {
        {"POST", termsRoute},
        {"POST", termsRoute},
        {"GET", termsRoute},
        {"PATCH", termsRoute + u'/' + id},
        {"DELETE", termsRoute + u'/' + id},
        {"DELETE", termsRoute},
        {"POST", importRoute},
    };
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(requests.size(), expected.size());
    // Anchored at both ends, so the form with braces that QUuid writes by default does not match,
    // nor do capital letters.
    const QRegularExpression lowerCaseUUID(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const BackendRequest &request = requests[i];
        SCOPED_TRACE(request.method.toStdString() + " " + request.path.toStdString());
        EXPECT_EQ(request.method, expected[i].first);
        EXPECT_EQ(request.path, expected[i].second);
        // The header holds the bare token, with no scheme word such as Bearer before it.
        EXPECT_EQ(request.header("Authorization"), sessionToken.toUtf8());
        const bool hasBody = request.method == "POST" || request.method == "PATCH";
        // GET and DELETE send no body, so their content type has to be empty.
        EXPECT_EQ(request.header("Content-Type"), hasBody ? "application/json" : "");
    }
    // Two adds of one text name two new terms.
    const auto firstID = requests[0].json()->at("client_term_id").get<std::string>();
    const auto secondID = requests[1].json()->at("client_term_id").get<std::string>();
    EXPECT_NE(firstID, secondID);
    EXPECT_TRUE(lowerCaseUUID.match(QString::fromStdString(firstID)).hasMatch());
    // The body carries the new text alone; the id travels in the path.
    EXPECT_EQ(requests[3].body, QByteArray(R"({"term":"orbit"})"));
}

TEST_F(PocketBasePersonalVocabularyClientTest, RoutesResolveAsRelativeReferences)
{
    // Drops the last character of the base URL, since each case adds its own slash and path.
    const QString origin = backend.baseURL().chopped(1);
    struct Case
    {
        QString base;
        QString id;
        QString path;
    };
    // In a relative reference the last segment of the base is replaced unless the base ends in a
    // slash. So /base loses its segment and the route starts at the root, while /base/ keeps it
    // and the route follows.
    const Case cases[] = {
        {origin + u"/base"_s, u"abc123def456ghi"_s, termsRoute + u"/abc123def456ghi"_s},
        {origin + u"/base/"_s, u"abc123def456ghi"_s,
            u"base/"_s + termsRoute + u"/abc123def456ghi"_s},
        // Whatever an id holds, it stays one segment of the path.
        {origin + u"/"_s, u"../x?y#z"_s, termsRoute + u"/../x?y#z"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        // Leaves only this case's request in the record, which the count of 1 and the index 0
        // below rely on.
        backend.clearRequests();
        // Only the path matters here, so the outcome of the delete is ignored.
        PocketBasePersonalVocabularyClient based(c.base, backend.sessionConfiguration());
        (void)run(based.deleteTerm(c.id, sessionToken, {}));
        ASSERT_EQ(backend.requests().size(), 1);
        EXPECT_EQ(backend.requests()[0].path, c.path);
    }
}

TEST_F(PocketBasePersonalVocabularyClientTest, StatusesAndCodesMapToVocabularyErrors)
{
    // Nests the code in an error object. One row below has a plain string there instead, and its
    // text is not taken as a code.
    const auto errorBody = [](const char *code) {
        return QByteArray(R"({"error":{"code":")") + code + R"(","message":"x"}})";
    };
    struct Case
    {
        int status;
        QByteArray body;
        Error expected;
    };
    // The status is decisive, and the code counts only for 400 and 409: a 401 with invalid_term is
    // still unauthorized, and a 503 with duplicate_term is still a server error. A 400 without a
    // readable code, or a 409 with an unmapped one, becomes invalidResponse, as do the statuses
    // 402 and 302.
    const Case cases[] = {
        {400, errorBody("invalid_term"), Error::invalidTerm},
        {400, errorBody("vocabulary_limit_reached"), Error::totalCharacterLimit},
        {400, "", Error::invalidResponse},
        {400, R"({"error":"invalid_term"})", Error::invalidResponse},
        {401, errorBody("invalid_term"), Error::unauthorized},
        {403, "", Error::unauthorized},
        {404, errorBody("duplicate_term"), Error::backendNotProvisioned},
        {409, errorBody("duplicate_term"), Error::duplicateTerm},
        {409, errorBody("client_term_conflict"), Error::duplicateTerm},
        {409, errorBody("conflict"), Error::invalidResponse},
        {503, errorBody("duplicate_term"), Error::server},
        {500, "", Error::server},
        {402, "", Error::invalidResponse},
        {302, "", Error::invalidResponse},
    };
    for (const Case &c : cases) {
        // Several rows share a status, so the body is traced as well to tell them apart.
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.body.toStdString());
        backend.script("POST", termsRoute, rawReply(c.status, c.body));
        EXPECT_EQ(failure(run(client.addTerm(u"Orbit"_s, sessionToken, {}))),
            PersonalVocabularyFailure(c.expected));
    }
    // Only the import reads the total limit as a vocabulary that changed meanwhile.
    backend.script("POST", importRoute, rawReply(400, errorBody("vocabulary_limit_reached")));
    // The same status and code gave totalCharacterLimit for addTerm in the table above.
    EXPECT_EQ(failure(run(client.importTerms({{QUuid::createUuid(), u"x"_s}}, sessionToken, {}))),
        PersonalVocabularyFailure(Error::importCapacityChanged));
}

TEST_F(PocketBasePersonalVocabularyClientTest, RepliesAreReadStrictly)
{
    const QByteArray limits
        = R"("limits":{"max_terms":200,"max_term_characters":60,"max_total_characters":4000})";
    // Only created_at varies between replies, so a refusal can be put down to the form of that
    // date.
    const auto withItem = [&](const char *createdAt) {
        return QByteArray(R"({"revision":3,)") + limits
            + R"(,"items":[{"id":"abc123def456ghi","client_term_id":"0f8fad5b-d9cb-469f-a165-70867728950e","term":"Orbit","created_at":")"
            + createdAt + R"(","updated_at":"2026-03-01T09:30:00Z"}]})";
    };
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        bool accepted;
    };
    // 10:30 at +01:00 is the same instant as 09:30Z, and either notation is accepted, but a
    // fraction of a second is not. The limits are required even when there are no items, and the
    // revision must be a JSON number. A 204 is a success status but brings no snapshot, so it is
    // refused too.
    const Case cases[] = {
        {"empty vocabulary", 200, R"({"revision":3,)" + limits + R"(,"items":[]})", true},
        {"without limits", 200, R"({"revision":3,"items":[]})", false},
        {"whole seconds with an offset", 200, withItem("2026-03-01T10:30:00+01:00"), true},
        {"fractional seconds", 200, withItem("2026-03-01T09:30:00.5Z"), false},
        {"revision a string", 200, R"({"revision":"3",)" + limits + R"(,"items":[]})", false},
        {"no body", 204, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.script("GET", termsRoute, rawReply(c.status, c.body));
        const auto fetched = run(client.fetchTerms(sessionToken, {}));
        if (c.accepted) {
            EXPECT_TRUE(fetched.hasValue());
        } else {
            EXPECT_EQ(failure(fetched), PersonalVocabularyFailure(Error::invalidResponse));
        }
    }
}

TEST_F(
    PocketBasePersonalVocabularyClientTest, TransportFailuresAreNetworkAndCancellationStaysSilent)
{
    // Time moves only when the test advances it, so the timeout is reached without a real wait.
    // The session keeps a pointer to this clock, so it is declared before the client that uses it
    // and outlives that client.
    ManualClock clock;
    CloudSessionConfiguration session = backend.sessionConfiguration();
    session.clock = &clock;
    PocketBasePersonalVocabularyClient timed(backend.baseURL(), session);
    backend.script("GET", termsRoute, hangingReply());

    RunningTask<PersonalVocabularySnapshotResult> slow(timed.fetchTerms(sessionToken, {}));
    // Waits for the request to arrive first; advancing the clock sooner could move it before the
    // request's deadline was set.
    ASSERT_TRUE(processEventsUntil([&] { return backend.requests().size() == 1; }));
    clock.advance(PocketBasePersonalVocabularyClient::timeout);
    EXPECT_EQ(failure(slow.wait()), PersonalVocabularyFailure(Error::network));

    std::stop_source stop;
    RunningTask<PersonalVocabularySnapshotResult> stopped(
        timed.fetchTerms(sessionToken, stop.get_token()));
    // The count is 2 because the timed-out request is still on record. Stopping only after this
    // point cancels a request already under way, not one that has yet to start.
    ASSERT_TRUE(processEventsUntil([&] { return backend.requests().size() == 2; }));
    stop.request_stop();
    // Cancellation is a failure value of its own rather than an Error, so a caller can tell it
    // from a network failure.
    EXPECT_EQ(failure(stopped.wait()), PersonalVocabularyFailure(Cancellation {}));

    // A default configuration lacks the settings that the backend's own configuration supplies.
    // The fetch then fails with the same error as a timeout.
    PocketBasePersonalVocabularyClient untrusting(backend.baseURL(), CloudSessionConfiguration {});
    EXPECT_EQ(failure(run(untrusting.fetchTerms(sessionToken, {}))),
        PersonalVocabularyFailure(Error::network));
}

} // namespace
