/*
 * Drives the store that holds the signed-in user's vocabulary, with a fake client as the server
 * and a real cache on disk. Signing in shows the cached snapshot and starts a fetch; changes are
 * checked locally and then sent, and an accepted answer replaces the list and the cache. The tests
 * start an action, call settle() so that its request reaches the client, resolve that request by
 * hand and read the published state. Cache writes run on a worker and are waited for separately.
 * client->last() is the latest request, which may be one that the store started itself.
 */
#include "Vocabulary/PersonalVocabularyStore.h"

#include "Fakes/EventLoop.h"
#include "Fakes/FakeVocabularyClient.h"
#include "Fakes/VocabularyTerms.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Error = PersonalVocabularyError;
using Status = PersonalVocabularyImportCandidateStatus;

// What the store publishes, in the order of its change signals.
struct Published
{
    QList<PersonalVocabularyTerm> items;
    bool isUsingCache = false;
    bool hasLoaded = false;
    bool isRefreshing = false;
    bool isMutating = false;
    std::optional<Error> error;
};

class PersonalVocabularyStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The sign-out runs inside the store's own signal, so the store has to bear being reset
        // while it reports the refusal.
        QObject::connect(&store, &VocabularySessionUpdating::unauthorized, &store, [this] {
            ++unauthorizedCalls;
            // As the model's local sign-out does.
            store.updateSession(std::nullopt);
        });
    }

    Published published() const
    {
        // Filled by position, so the order has to match the fields of Published.
        return {store.items(), store.isUsingCache(), store.hasLoaded(), store.isRefreshing(),
            store.isMutating(), store.error()};
    }
    // Lets the store's task start and reach the client.
    void settle() { processPendingEvents(); }
    // The store writes the cache on a worker.
    void waitForCache(const QString &userID, const std::optional<PersonalVocabularySnapshot> &held)
    {
        // An empty optional waits for the file to be gone. A failed assertion leaves this helper,
        // not the test that called it.
        ASSERT_TRUE(
            processEventsUntil([&] { return cache.load(u"production"_s, userID) == held; }));
    }
    void answer(PersonalVocabularySnapshotResult result)
    {
        // For requests answered with a snapshot, such as fetch and add; imports are resolved
        // through a member of their own. Afterwards client->last() may be a fetch that the store
        // started in reply.
        client->last().snapshot->resolve(std::move(result));
        settle();
    }
    void signIn(const QuilloAccountSession &session = alice)
    {
        store.updateSession(session);
        settle();
    }

    QTemporaryDir directory;
    PersonalVocabularyCache cache {directory.path()};
    std::shared_ptr<FakeVocabularyClient> client = std::make_shared<FakeVocabularyClient>();
    // Declared after directory, cache and client, so it is destroyed before them: its end waits
    // for queued writes, which still need the folder.
    PersonalVocabularyStore store {client, cache, u"production"_s};
    int unauthorizedCalls = 0;

    // Static, because alice is the default argument of signIn() and a non-static member cannot be
    // one.
    inline static const QuilloAccountSession alice {
        u"alice-token"_s, u"alice"_s, u"alice@example.com"_s, true, u"Alice"_s, u"A"_s};
    inline static const QuilloAccountSession bob {
        u"bob-token"_s, u"bob"_s, u"bob@example.com"_s, true, u"Bob"_s, u"B"_s};
    const PersonalVocabularySnapshot orbit = vocabularySnapshot({u"Orbit"_s}, 3);
    const PersonalVocabularySnapshot orbitAndQuillo
        = vocabularySnapshot({u"Orbit"_s, u"Quillo"_s}, 4);
};

TEST_F(PersonalVocabularyStoreTest, ACachedSignInShowsItsTermsUntilTheServerAnswers)
{
    ASSERT_TRUE(cache.save(orbit, u"production"_s, alice.userID));
    signIn();
    EXPECT_EQ(client->operations(), QStringList {u"fetch"_s});
    EXPECT_EQ(client->last().sessionToken, alice.token);
    // The fetch is still open here, so these terms come from the cache, and contextTerms() already
    // hands them out.
    EXPECT_EQ(store.items(), orbit.items);
    EXPECT_TRUE(store.isUsingCache());
    EXPECT_TRUE(store.hasLoaded());
    EXPECT_TRUE(store.isRefreshing());
    EXPECT_EQ(store.contextTerms(), QStringList {u"Orbit"_s});

    answer(orbitAndQuillo);
    EXPECT_EQ(store.items(), orbitAndQuillo.items);
    EXPECT_EQ(store.revision(), 4);
    EXPECT_FALSE(store.isUsingCache());
    EXPECT_FALSE(store.isRefreshing());
    // Orbit has 5 characters and Quillo 6.
    EXPECT_EQ(store.totalCharacterCount(), 11);
    // The server's snapshot is the new cache.
    waitForCache(alice.userID, orbitAndQuillo);
}

TEST_F(PersonalVocabularyStoreTest, FetchFailuresShowAsTheRulesSay)
{
    struct Case
    {
        const char *name;
        bool cached;
        PersonalVocabularySnapshotResult reply;
        std::optional<Error> shown;
    };
    PersonalVocabularySnapshot wider = orbitAndQuillo;
    // The rest of the snapshot is valid: the store must refuse it for the other limit and not
    // adopt that limit.
    wider.limits.maxTerms = 300;
    // backendNotProvisioned stays silent when nothing is cached and is shown over a cached list. A
    // network error is shown even without a cache.
    const Case cases[] = {
        {"network without a cache", false, Error::network, Error::network},
        {"not provisioned, nothing shown", false, Error::backendNotProvisioned, std::nullopt},
        {"not provisioned over the cache", true, Error::backendNotProvisioned,
            Error::backendNotProvisioned},
        {"other limits", true, wider, Error::invalidResponse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cache.remove(u"production"_s, alice.userID);
        if (c.cached) {
            ASSERT_TRUE(cache.save(orbit, u"production"_s, alice.userID));
        }
        // The same store and account go through all cases, so a repeated sign-in has to start
        // over: read the cache again, drop the last error and fetch.
        signIn();
        answer(c.reply);
        const Published after = published();
        EXPECT_EQ(after.items, c.cached ? orbit.items : QList<PersonalVocabularyTerm>());
        EXPECT_EQ(after.isUsingCache, c.cached);
        // Loaded means that an answer is in, even if it was a failure that leaves nothing to show.
        EXPECT_TRUE(after.hasLoaded);
        EXPECT_FALSE(after.isRefreshing);
        EXPECT_EQ(after.error, c.shown);
        // A rejected snapshot never reaches the cache.
        EXPECT_EQ(cache.load(u"production"_s, alice.userID),
            c.cached ? std::optional(orbit) : std::nullopt);
    }
}

TEST_F(PersonalVocabularyStoreTest, AServerDuplicateEndsWithTheServersListAndTheMessage)
{
    signIn();
    answer(orbit);
    store.addTerm(u"Quillo"_s);
    settle();
    EXPECT_TRUE(store.isMutating());
    EXPECT_EQ(client->last().arguments, QStringList {u"Quillo"_s});
    // Ignored while the change runs.
    store.refresh();
    store.deleteTerm(orbit.items[0].id);
    settle();
    EXPECT_EQ(client->operations(), (QStringList {u"fetch"_s, u"add"_s}));

    answer(Error::duplicateTerm);
    // A duplicate that passed the local check means that the server holds a term the store does
    // not know, so the store fetches by itself.
    EXPECT_EQ(client->operations(), (QStringList {u"fetch"_s, u"add"_s, u"fetch"_s}));
    EXPECT_EQ(store.error(), Error::duplicateTerm);
    EXPECT_TRUE(store.isRefreshing());
    answer(orbitAndQuillo);
    EXPECT_EQ(store.items(), orbitAndQuillo.items);
    // The fetch succeeded, but the message stays, or the user would not learn what became of the
    // term.
    EXPECT_EQ(store.error(), Error::duplicateTerm);
    EXPECT_FALSE(store.isRefreshing());
    EXPECT_FALSE(store.isMutating());
}

TEST_F(PersonalVocabularyStoreTest, PreChecksShowTheirErrorAndSendNothing)
{
    signIn();
    answer(orbit);
    // These calls fail before a request is made, so the error is there at once, without settle().
    // Each error replaces the one before.
    store.addTerm(u"---"_s);
    EXPECT_EQ(store.error(), Error::invalidTerm);
    store.updateTerm(u"zzzzzzzzzzzzzzz"_s, u"Quillo"_s);
    EXPECT_EQ(store.error(), Error::invalidResponse);
    // No candidates means no terms to send, which the import check reports as termCountLimit.
    store.importTerms({});
    EXPECT_EQ(store.error(), Error::termCountLimit);
    settle();
    // settle() has run by now, so a request queued by mistake would show up in this list.
    EXPECT_EQ(client->operations(), QStringList {u"fetch"_s});
    EXPECT_FALSE(store.isMutating());
}

TEST_F(PersonalVocabularyStoreTest, AReplyAfterAnAccountSwitchChangesNothing)
{
    ASSERT_TRUE(cache.save(orbitAndQuillo, u"production"_s, bob.userID));
    // Lets Alice's request live on after the switch cancels it, so that a late reply can be
    // delivered at all.
    client->ignoresCancellation = true;
    signIn(alice);
    // Kept now, because client->last() is Bob's request after the switch.
    const auto aliceReply = client->last().snapshot;
    signIn(bob);
    EXPECT_EQ(client->last().sessionToken, bob.token);

    aliceReply->resolve(orbit);
    settle();
    EXPECT_EQ(store.items(), orbitAndQuillo.items);
    // Alice's reply neither ends Bob's refresh nor replaces his cached list.
    EXPECT_TRUE(store.isUsingCache());
    EXPECT_TRUE(store.isRefreshing());

    answer(orbit);
    EXPECT_EQ(store.items(), orbit.items);
    EXPECT_FALSE(store.isUsingCache());
    // The cache is written in order: once Bob's answer is there, Alice's late one was not.
    waitForCache(bob.userID, orbit);
    EXPECT_FALSE(cache.load(u"production"_s, alice.userID));
}

TEST_F(PersonalVocabularyStoreTest, ImportsSendTheAvailableCandidatesAndCheckTheSummary)
{
    signIn();
    answer(orbit);
    // Quillo and Tromsø are available, orbit exists already and three hyphens are invalid, so two
    // terms are sent.
    const auto preview = buildVocabularyImportPreview(PersonalVocabularyImportSource::csv,
        {u"Quillo"_s, u"orbit"_s, u"---"_s, u"Tromsø"_s}, store.items());

    struct Case
    {
        const char *name;
        PersonalVocabularyImportSummary summary;
        bool accepted;
    };
    // The first number must match the two terms sent; the other two must not be negative and must
    // add up to it. 2 and 1 make 3; 3 and -1 make 2, but one is negative; 3 and 0 add up to 3, but
    // two terms were sent; the largest 64-bit value plus 2 would overflow a plain sum. The
    // accepted case has to come last, as it stores the Quillo that the same preview would send
    // again.
    const Case cases[] = {
        {"does not add up", {2, 2, 1}, false},
        {"negative", {2, 3, -1}, false},
        {"other count", {3, 3, 0}, false},
        {"overflowing", {2, std::numeric_limits<std::int64_t>::max(), 2}, false},
        {"adds up", {2, 1, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store.importTerms(preview.candidates);
        settle();
        // ASSERT, because the member resolved below belongs to this kind of request.
        ASSERT_EQ(client->last().operation, u"import"_s);
        EXPECT_EQ(client->last().arguments, (QStringList {u"Quillo"_s, u"Tromsø"_s}));
        client->last().import->resolve(
            PersonalVocabularyImportResponse {orbitAndQuillo, c.summary});
        settle();
        EXPECT_FALSE(store.isMutating());
        if (c.accepted) {
            EXPECT_EQ(store.items(), orbitAndQuillo.items);
            EXPECT_EQ(store.lastImportSummary(), c.summary);
            // The accepted import also clears the error of the round before.
            EXPECT_EQ(store.error(), std::nullopt);
        } else {
            EXPECT_EQ(store.items(), orbit.items);
            EXPECT_EQ(store.lastImportSummary(), std::nullopt);
            EXPECT_EQ(store.error(), Error::invalidResponse);
        }
    }
}

// A fetch that keeps an earlier error on screen drops its own failure: a refused token there
// signed the user out although the error shown was another.
TEST_F(PersonalVocabularyStoreTest, UnauthorizedSignsOutOnceUnlessAFetchKeepsAnError)
{
    struct Case
    {
        const char *name;
        // Runs until the request that is answered `unauthorized`.
        std::function<void()> reach;
        // The error kept by that request; none when it signs out.
        std::optional<Error> kept;
    };
    const Case cases[] = {
        {"fetch", [] {}, std::nullopt},
        {"add",
            [this] {
                answer(orbit);
                store.addTerm(u"Quillo"_s);
                settle();
            },
            std::nullopt},
        {"import",
            [this] {
                answer(orbit);
                store.importTerms(buildVocabularyImportPreview(
                    PersonalVocabularyImportSource::txt, {u"Kiruna"_s}, store.items())
                                      .candidates);
                settle();
            },
            std::nullopt},
        {"fetch keeping a duplicate",
            [this] {
                // The duplicate makes the store fetch again, and that fetch is the request to be
                // refused.
                answer(orbit);
                store.addTerm(u"Quillo"_s);
                settle();
                answer(Error::duplicateTerm);
            },
            Error::duplicateTerm},
        {"fetch keeping a changed capacity",
            [this] {
                answer(orbit);
                store.importTerms(buildVocabularyImportPreview(
                    PersonalVocabularyImportSource::txt, {u"Kiruna"_s}, store.items())
                                      .candidates);
                settle();
                // Like a duplicate, a changed capacity leads to a fetch that the store starts
                // itself.
                client->last().import->resolve(Error::importCapacityChanged);
                settle();
            },
            Error::importCapacityChanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted per case, as the fixture lives through all of them.
        unauthorizedCalls = 0;
        ASSERT_TRUE(cache.save(orbit, u"production"_s, alice.userID));
        signIn();
        c.reach();
        // An import waits on a different member from the snapshot requests, so the refusal has to
        // go to the right one.
        if (client->last().operation == u"import"_s)
            client->last().import->resolve(Error::unauthorized);
        else
            client->last().snapshot->resolve(Error::unauthorized);
        settle();
        EXPECT_FALSE(store.isRefreshing());
        EXPECT_FALSE(store.isMutating());
        if (c.kept) {
            EXPECT_EQ(unauthorizedCalls, 0);
            EXPECT_EQ(store.error(), c.kept);
            EXPECT_EQ(store.items(), orbit.items);
            EXPECT_TRUE(store.hasLoaded());
            // This case is still signed in, unlike the others, so it signs out by hand to give the
            // next one a fresh start.
            store.updateSession(std::nullopt);
            continue;
        }
        // Exactly once: the sign-out inside the signal must not bring a second report.
        EXPECT_EQ(unauthorizedCalls, 1);
        EXPECT_TRUE(store.items().isEmpty());
        EXPECT_FALSE(store.hasLoaded());
        // Signed out, nothing more is asked.
        const auto asked = client->calls.size();
        store.refresh();
        settle();
        EXPECT_EQ(client->calls.size(), asked);
    }
}

TEST_F(PersonalVocabularyStoreTest, RemovingTheCacheDeletesTheAccountsFileOnly)
{
    ASSERT_TRUE(cache.save(orbit, u"production"_s, alice.userID));
    ASSERT_TRUE(cache.save(orbit, u"production"_s, bob.userID));
    // Nobody is signed in yet, so the call has no account to act for, and Bob's file must stay.
    store.removeCachedSnapshot();
    signIn();
    // The fetch from the sign-in is left open, so no answer can write the file again after the
    // removal.
    store.removeCachedSnapshot();
    waitForCache(alice.userID, std::nullopt);
    EXPECT_TRUE(cache.load(u"production"_s, bob.userID));
}

TEST_F(PersonalVocabularyStoreTest, TheCacheFollowsTheAnswersInOrderAndARemovalIsTheLastWord)
{
    {
        // A second store on the same client and folder. The fixture's own store is not signed in
        // yet, so client->last() is a request of this one.
        PersonalVocabularyStore deleting {client, cache, u"production"_s};
        deleting.updateSession(alice);
        settle();
        answer(orbit);
        deleting.addTerm(u"Quillo"_s);
        settle();
        client->last().snapshot->resolve(orbitAndQuillo);
        settle();
        // The account is deleted and signed out while the answers' writes may still be queued.
        deleting.removeCachedSnapshot();
        // Comes after the removal, which needs the account still signed in to know whose file to
        // delete.
        deleting.updateSession(std::nullopt);
    }
    // The store's end waits for its queued writes.
    EXPECT_FALSE(cache.load(u"production"_s, alice.userID));

    // The same account again, now through the fixture's store: the earlier removal must not keep
    // later answers out of the cache.
    signIn();
    answer(orbit);
    store.addTerm(u"Quillo"_s);
    settle();
    answer(orbitAndQuillo);
    waitForCache(alice.userID, orbitAndQuillo);
}

} // namespace
