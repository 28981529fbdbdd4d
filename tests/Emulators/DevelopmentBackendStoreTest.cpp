/*
 * Runs a development backend with a store on a temporary folder, lets it go, and checks what is
 * left. Some tests start a second backend on the same folder, others look at the stored files. The
 * scope of a StoredBackend matters: its end writes the final state, so it must close before the
 * folder is opened or read again. seedUser() makes one user with a record, a retention choice and
 * a term.
 */
#include "Emulators/DevelopmentBackendStore.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentHistory.h"
#include "Fakes/RunTask.h"

#include "Backend/CloudRequest.h"
#include "History/CloudHistoryCoding.h"
#include "Vocabulary/PersonalVocabularyWire.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QString recordsRoute = u"api/quillo/v1/history/records"_s;
const QString termsRoute = u"api/quillo/v1/vocabulary/terms"_s;
const QString preferencesRoute = u"api/quillo/v1/history/preferences"_s;

// A development backend keeping its state in the test's own folder, as the program a user runs
// keeps it in theirs.
struct StoredBackend
{
    // The store's methods return the reason for a failure, so EXPECT_FALSE means success. A fresh
    // start clears the file before open() could restore it.
    explicit StoredBackend(const QString &folder, bool fresh = false) : store(backend, folder)
    {
        if (fresh) {
            EXPECT_FALSE(store.clear());
        }
        EXPECT_FALSE(store.open());
    }

    CloudResponse call(const QByteArray &method, const QString &route, const QString &token,
        const QByteArray &body = {})
    {
        QUrl url = cloudURL(backend.baseURL(), route);
        // Adds the page here, so that tests can pass the bare route.
        if (route == recordsRoute)
            url.setQuery(u"page=1"_s);
        CloudRequest request {url, method,
            {{"Authorization", token.toUtf8()}, {"Content-Type", "application/json"}}, body};
        auto response = runTask(performCloudRequest(request, backend.sessionConfiguration(), {}));
        // A failed transfer is recorded here, and the empty response has no status, so the
        // caller's check fails as well.
        EXPECT_TRUE(response.hasValue());
        return response ? response.value() : CloudResponse {};
    }

    // Members are destroyed in reverse order: the store goes first, and its last save still finds
    // the backend alive.
    DevelopmentBackend backend;
    DevelopmentBackendStore store;
};

class DevelopmentBackendStoreTest : public testing::Test
{
protected:
    // Signs a user in, stores a record with `recordAudio`, chooses a retention and adds a term
    // over HTTP; the token. Keeps the record's id in `recordID`.
    QString seedUser(StoredBackend &stored, const QString &email, const QByteArray &recordAudio)
    {
        DevelopmentAccounts &accounts = *DevelopmentAccounts::of(stored.backend);
        const QString token = accounts.signIn(email, email.section(u'@', 0, 0));
        CloudHistoryRecord record;
        record.clientRecordID = QUuid::createUuid();
        record.occurredAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        record.text = u"Hello from the first run."_s;
        record.operation = u"cleanup"_s;
        const QString userID = accounts.userForToken(token)->id;
        // The record goes straight into the history object, without a request. A second call
        // overwrites recordID, which then names the later user's record.
        recordID = DevelopmentHistory::of(stored.backend)->store(userID, record, recordAudio).id;
        EXPECT_EQ(
            stored.call("PUT", preferencesRoute, token, R"({"retention_days":7})").statusCode, 200);
        const CloudResponse added = stored.call("POST", termsRoute, token,
            PersonalVocabularyWire::addTermBody(
                QUuid::createUuid().toString(QUuid::WithoutBraces), u"Quillo"_s));
        EXPECT_EQ(added.statusCode, 200);
        return token;
    }

    // The backend ends when this returns, so its state is on disk before the caller opens the
    // folder again. The returned token belongs to a session that now exists only there.
    QString useFirstRun()
    {
        StoredBackend first(folder.path());
        return seedUser(first, u"ada@example.com"_s, audio);
    }

    nlohmann::json storedState() const
    {
        QFile file(folder.path() + u"/state.json"_s);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // With exceptions off, a broken file gives a discarded value, which the caller's
        // is_object() check catches.
        return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    }

    QTemporaryDir folder;
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. Together with the 0xff, which UTF-8 never contains, it shows that arbitrary bytes
    // survive being stored in JSON.
    const QByteArray audio = QByteArray("\x00\x01m4a audio\xff", 12);
    QString recordID;
};

TEST_F(DevelopmentBackendStoreTest, AReturningUserStaysSignedInWithTheirHistoryAndVocabulary)
{
    ASSERT_TRUE(folder.isValid());
    const QString token = useFirstRun();

    StoredBackend second(folder.path());
    // Nobody signs in again: the first run's token works only if the sessions were restored.
    const CloudResponse records = second.call("GET", recordsRoute, token);
    ASSERT_EQ(records.statusCode, 200);
    const auto page = CloudHistoryCoding::decodePage(records.body);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->items.size(), 1);
    EXPECT_EQ(page->items[0].id, recordID);
    EXPECT_EQ(page->items[0].text, u"Hello from the first run."_s);
    // Read from the history object and compared byte for byte, as the page checked above is about
    // ids and text.
    EXPECT_EQ(DevelopmentHistory::of(second.backend)->record(recordID)->audio, audio);

    const CloudResponse terms = second.call("GET", termsRoute, token);
    ASSERT_EQ(terms.statusCode, 200);
    const auto vocabulary = PersonalVocabularyWire::readSnapshot(terms.body);
    ASSERT_TRUE(vocabulary);
    ASSERT_EQ(vocabulary->items.size(), 1);
    EXPECT_EQ(vocabulary->items[0].term, u"Quillo"_s);
    // One term was added in the first run, so the revision must come back as 1 and not rise
    // through the restore.
    EXPECT_EQ(vocabulary->revision, 1);
}

TEST_F(DevelopmentBackendStoreTest, OnlyItsOwnerMayReadWhatItKeeps)
{
    ASSERT_TRUE(folder.isValid());
    // A subfolder that doesn't exist yet, so the store has to make it and the permissions seen are
    // its own doing.
    const QString stored = folder.path() + u"/backend"_s;
    {
        StoredBackend backend(stored);
        // Without a change there would be no file to check. No request is made, so it is the
        // store's end that writes the sign-in.
        DevelopmentAccounts::of(backend.backend)->signIn(u"ada@example.com"_s, u"Ada"_s);
    }
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    const QFileDevice::Permissions folderPermissions = QFile::permissions(stored);
    // Checked by masks and not as a whole value, since Qt also reports the current user's rights
    // in bits of their own. testFlags() wants all of the owner's bits, while a single bit for
    // others fails the next check.
    EXPECT_TRUE(folderPermissions.testFlags(owner | QFileDevice::ExeOwner));
    EXPECT_FALSE(folderPermissions & others);
    // Hidden files are listed too, so a temporary file left by a save would be held to the same
    // rule.
    const QStringList files = QDir(stored).entryList(QDir::Files | QDir::Hidden);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const QFileDevice::Permissions permissions = QFile::permissions(stored + u'/' + name);
        EXPECT_TRUE(permissions.testFlags(owner));
        // The state file is data, so not even its owner may execute it.
        EXPECT_FALSE(permissions & (others | QFileDevice::ExeOwner));
    }
}

TEST_F(DevelopmentBackendStoreTest, AFreshStartForgetsEverything)
{
    ASSERT_TRUE(folder.isValid());
    const QString token = useFirstRun();

    StoredBackend fresh(folder.path(), true);
    // The token was valid in the first run; 401 shows that its session is forgotten.
    EXPECT_EQ(fresh.call("GET", recordsRoute, token).statusCode, 401);
    // Asks the history directly, because the 401 above would hide a record left behind.
    EXPECT_EQ(DevelopmentHistory::of(fresh.backend)->record(recordID), nullptr);
}

// What the user made goes with the account, from the stored state as from the running backend;
// another user's stays.
TEST_F(DevelopmentBackendStoreTest, ADeletedAccountLeavesNothingOfItsOwnInTheStoredState)
{
    ASSERT_TRUE(folder.isValid());
    // Differs from the first user's audio, so the stored bytes tell whose recording was kept.
    const QByteArray otherAudio("other user's m4a audio");
    QString deletedID;
    QString keptID;
    {
        // This block ends before the file is read, so that the last state has been written.
        StoredBackend stored(folder.path());
        DevelopmentAccounts &accounts = *DevelopmentAccounts::of(stored.backend);
        const QString token = seedUser(stored, u"ada@example.com"_s, audio);
        const QString otherToken = seedUser(stored, u"bob@example.com"_s, otherAudio);
        deletedID = accounts.userForToken(token)->id;
        keptID = accounts.userForToken(otherToken)->id;
        // A second session of the same account goes too.
        accounts.issueToken(deletedID);

        const CloudResponse challenge = stored.call(
            "POST", u"api/quillo/v1/account/deletion-challenges"_s, token, R"({"locale":"en"})");
        ASSERT_EQ(challenge.statusCode, 200);
        const QString challengeID = QString::fromStdString(
            nlohmann::json::parse(challenge.body.toStdString()).at("challenge_id"));
        // The challenge id comes from the reply, but the code is taken from the accounts object
        // inside the backend.
        const nlohmann::json confirmation = {{"challenge_id", challengeID.toStdString()},
            {"code", accounts.deletionChallenge(challengeID)->code.toStdString()}};
        EXPECT_EQ(stored
                      .call("POST", u"api/quillo/v1/account/delete"_s, token,
                          QByteArray::fromStdString(confirmation.dump()))
                      .statusCode,
            200);
        // The running backend must drop the session at once, not just at the next start.
        EXPECT_EQ(stored.call("GET", recordsRoute, token).statusCode, 401);
    }

    const nlohmann::json state = storedState();
    ASSERT_TRUE(state.is_object());
    const std::string deleted = deletedID.toStdString();
    const std::string kept = keptID.toStdString();
    const nlohmann::json &accounts = state.at("accounts");
    EXPECT_FALSE(accounts.at("users").contains(deleted));
    EXPECT_TRUE(accounts.at("users").contains(kept));
    std::vector<std::string> tokenOwners;
    // Tokens map to their owner's id. The deleted user had two and the other user one, so exactly
    // one entry may remain.
    for (const auto &[token, owner] : accounts.at("tokens").items())
        tokenOwners.push_back(owner);
    EXPECT_EQ(tokenOwners, std::vector<std::string> {kept});

    const nlohmann::json &history = state.at("history");
    EXPECT_FALSE(history.at("retention").contains(deleted));
    EXPECT_TRUE(history.at("retention").contains(kept));
    std::vector<std::string> recordOwners;
    std::vector<std::string> storedAudio;
    // Collects every record's owner and audio. Comparing whole lists checks the count as well, so
    // a leftover or duplicate record fails.
    for (const nlohmann::json &record : history.at("records")) {
        recordOwners.push_back(record.at("user"));
        storedAudio.push_back(record.at("audio"));
    }
    EXPECT_EQ(recordOwners, std::vector<std::string> {kept});
    // The file holds audio as base64 text, so the expected bytes are encoded the same way.
    EXPECT_EQ(storedAudio, std::vector<std::string> {otherAudio.toBase64().toStdString()});

    // Vocabularies are keyed directly by user id. The kept user's entry shows that only one user
    // was removed, not the whole section.
    EXPECT_FALSE(state.at("vocabularies").contains(deleted));
    EXPECT_TRUE(state.at("vocabularies").contains(kept));
}

} // namespace
