/*
 * Clicks Play on the rows of a real history page and follows each recording from the backend's
 * reply through client and store to a player, then reads back the button, the error line and the
 * audio played. Records are stored first; showPage then builds store and view and waits for the
 * sync, and only then may a test click. One test plays real audio on the sound server, while the
 * others use fake players and shape the download's reply. Tests wait by processing events until a
 * condition holds, because downloads and syncs finish on the event loop.
 */
#include "History/HistoryPage/HistoryView.h"

#include "Audio/RecordingArchive.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentHistory.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAudioStreamPlayer.h"
#include "Fakes/FakeRecordingArchive.h"
#include "Fakes/InMemorySecretStore.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ManualClock.h"
#include "Fakes/PlaybackStreamWatch.h"
#include "Fakes/PulseAudioTestModule.h"
#include "Fakes/RunTask.h"
#include "History/HistoryInstallationIdentityStore.h"
#include "History/HistoryPage/HistoryRow.h"
#include "History/HistoryStore.h"
#include "History/PocketBaseHistoryClient.h"
#include "Localization/L10n.h"
#include "Platform/Linux/MediaPlayerModule.h"
#include "Views/PageBlocks/QuilloTextLabel.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// `seconds` of a 440 Hz tone, as the program records it: an AAC file made by its own archive.
QByteArray recordedTone(const QString &folder, double seconds)
{
    // One 16-bit sample per frame at 16000 frames a second: 1.5 seconds make 24000 frames and
    // 48000 bytes.
    const int frames = int(16000 * seconds);
    QByteArray pcm(frames * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    // A peak of 8000 is about a quarter of what qint16 holds, so the cast cannot overflow.
    for (int frame = 0; frame < frames; ++frame)
        samples[frame] = qint16(8000 * std::sin(2 * std::numbers::pi * 440 * frame / 16000.0));
    RecordingArchive archive(folder);
    archive.setEnabled(true);
    archive.append(pcm);
    // The length is passed separately from the samples, in milliseconds: 1500 for 1.5 seconds.
    const auto result = finishAndWait(archive, qint64(seconds * 1000));
    // An empty array stands for failure, here as well as when the file cannot be opened, so the
    // caller has to check for it before uploading.
    if (!result)
        return {};
    QFile file(result->url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The history page of an account on the development backend, over its TLS connection, with
// request time-outs on a manual clock. Recordings play with the program's own player on the
// headless desktop's sound server, or on fake players that show which one plays; the test may
// answer a recording's download as it likes: too long, without end, stalled or late.
class HistoryPlaybackDesktopTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        LocalizationFixture::SetUp();
    }
    void TearDown() override
    {
        // The view was built on the store and so goes first. Both go here, while the fixture's
        // other members still exist.
        view.reset();
        store.reset();
        LocalizationFixture::TearDown();
    }

    // Sends the record through the client, as a real upload would go. addRecord below writes into
    // the backend's history directly instead, and so can list a size that the audio does not have.
    void upload(const QString &text, const QByteArray &audio, const QDateTime &when)
    {
        CloudHistoryUpload payload;
        payload.clientRecordID = QUuid::createUuid();
        payload.occurredAt = when;
        payload.text = text;
        payload.operation = u"original"_s;
        payload.processingOutcome = u"succeeded"_s;
        payload.status = CloudHistoryStatus::completed;
        payload.platform = u"macos"_s;
        // On failure ASSERT_TRUE leaves this method, so recordCount grows only for a record that
        // arrived. showPage waits for exactly that many.
        ASSERT_TRUE(runTask(client->uploadRecord(payload, audio, token, {})));
        ++recordCount;
    }

    // A record whose stored recording is `audio` and whose size, as the server lists it, is
    // `audioBytes`; its download is answered with `answer` when one is given. The server's id.
    QString addRecord(const QString &text, const QByteArray &audio, qint64 audioBytes,
        std::optional<BackendReply> answer = std::nullopt)
    {
        CloudHistoryRecord record;
        record.clientRecordID = QUuid::createUuid();
        // The count also sets the age: the first record is 60 seconds old, the second 120, so
        // later ones are older and the times never coincide.
        record.occurredAt = QDateTime::currentDateTimeUtc().addSecs(-60 * ++recordCount);
        record.text = text;
        record.operation = u"original"_s;
        // This is the size the list will name, and it need not match `audio`; the tests on
        // overlong downloads rely on the difference.
        record.audioBytes = audioBytes;
        const QString id = DevelopmentHistory::of(backend)->store(userID, record, audio).id;
        // The record's own route wins over the product's.
        backend.handle("GET", u"api/files/quillo_transcriptions/"_s + id + u"/*"_s,
            [this, id, answer, audio](const BackendRequest &) {
                // Counted when the backend handles the request, so a test can wait until a
                // download has really begun. The handler outlives this call, which is why id,
                // answer and audio are captured by copy.
                ++downloadsAsked[id];
                return answer.value_or(BackendReply {200, audio, {}});
            });
        return id;
    }

    void showPage(AudioStreamPlayerFactory makePlayer)
    {
        // A page from an earlier call has to go before `store` is replaced below, since it was
        // built on the old store.
        view.reset();
        // A cloud-backed store: without the test host's environment.
        HistoryStore::Options options;
        options.process = QProcessEnvironment();
        store = std::make_unique<HistoryStore>(std::move(options),
            HistoryStore::Collaborators {client,
                std::make_shared<AsyncCloudHistoryOutbox>(
                    std::make_shared<CloudHistoryOutbox>(root.path() + u"/CloudHistory"_s)),
                std::make_shared<HistoryInstallationIdentityStore>(secrets, u"svc"_s),
                u"development"_s, nullptr, std::move(makePlayer), &clock});
        // Signs in as the account that owns the stored records; with another user the wait below
        // would not reach its count.
        store->updateSession(QuilloAccountSession {
            token, userID, u"tester@example.com"_s, true, u"Tester"_s, u"T"_s});
        view = std::make_unique<HistoryView>(*store);
        view->resize(880, 760);
        view->show();
        // Both conditions are needed: the store may not be refreshing because it has not begun
        // yet, and the count may be reached while a refresh still runs.
        ASSERT_TRUE(processEventsUntil([&] {
            return !store->isRefreshing() && store->records().size() == qsizetype(recordCount);
        }));
        processPendingEvents();
    }
    void showPage() { showPage(players.factory()); }

    // The Play button of the row showing `text`; none while no row shows it.
    QToolButton *playButtonOf(const QString &text) const
    {
        // Searched anew on each call, so a row that a sync has replaced is found again and one
        // that is gone gives null. Tests that go through a sync should not hold on to an older
        // pointer.
        for (HistoryRow *row : view->findChildren<HistoryRow *>()) {
            const auto *label = row->findChild<QLabel *>(u"history.record.transcript"_s);
            if (label && label->text() == text && row->isVisible())
                return row->findChild<QToolButton *>(u"history.record.play"_s);
        }
        return nullptr;
    }
    QString buttonTextOf(const QString &text) const
    {
        // A missing row gives an empty text, so a wait can compare labels without checking for
        // null.
        const QToolButton *button = playButtonOf(text);
        return button ? button->text() : QString();
    }

    QString errorLine() const
    {
        // A hidden line counts as no error, even if it still holds an old text.
        const auto *line = view->findChild<QuilloTextLabel *>(u"history.error"_s);
        return line && line->isVisible() ? line->title() : QString();
    }

    QStringList playedAudio() const
    {
        QStringList audio;
        // Latin-1 turns each byte into one character, so any audio bytes can be compared and a
        // failure prints them.
        for (const auto &played : players.played)
            audio.append(QString::fromLatin1(played->audio));
        return audio;
    }

    // The body is sent first, then `kind` decides how the reply fails to end: a flood keeps
    // sending, a stall falls silent with the connection open.
    static BackendReply endless(BackendReply::Endless kind, QByteArray body)
    {
        BackendReply reply {200, std::move(body), {{"Content-Type", "audio/mp4"}}};
        reply.endless = kind;
        return reply;
    }

    const QString play = L10n::string(u"history.audio.play");
    const QString pause = L10n::string(u"history.audio.pause");
    const QString loading = L10n::string(u"history.audio.loading");
    const QString failed = L10n::string(u"history.cloud.sync_failed");
    const QString unplayable = L10n::string(u"history.audio.play_failed");

    // The order of the members matters: token and userID sign in on `backend`, and `client` takes
    // its address and the clock. Destruction runs in reverse, so backend and clock are still there
    // when the client goes.
    QTemporaryDir root;
    DevelopmentBackend backend;
    ManualClock clock;
    const QString token
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    const QString userID = DevelopmentAccounts::of(backend)->userForToken(token)->id;
    std::shared_ptr<PocketBaseHistoryClient> client
        = std::make_shared<PocketBaseHistoryClient>(backend.baseURL(), [this] {
              // Keeps the backend's own session settings and changes only the clock, so that a
              // test can reach a time-out without waiting for it.
              CloudSessionConfiguration session = backend.sessionConfiguration();
              session.clock = &clock;
              return session;
          }());
    InMemorySecretStore secrets;
    FakeAudioStreamPlayers players;
    QHash<QString, int> downloadsAsked;
    int recordCount = 0;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<HistoryView> view;
};

TEST_F(HistoryPlaybackDesktopTest, ARecordingFromTheBackendPlaysToItsEndAndOneThatIsNotAudioFails)
{
    const QByteArray tone = recordedTone(root.path(), 1.5);
    ASSERT_FALSE(tone.isEmpty()) << "the archive made no recording";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    upload(u"A tone to listen to"_s, tone, now.addSecs(-60));
    // The bytes arrive in full and agree with the record's size, so it is the player that has to
    // find that they are no audio.
    upload(u"Not a recording"_s, QByteArray(20000, 'x'), now.addSecs(-120));
    showPage(&MediaPlayerModule::makePlayer);
    // Watching starts before the click, so that a stream of only 1.5 seconds cannot come and go
    // unseen.
    PlaybackStreamWatch streams;
    ASSERT_TRUE(streams.start());

    QToolButton *button = playButtonOf(u"A tone to listen to"_s);
    ASSERT_TRUE(button);
    button->click();
    EXPECT_TRUE(processEventsUntil([&] {
        return playButtonOf(u"A tone to listen to"_s)->text() == pause;
    })) << "the row never says it plays";
    // The button tells only what the page believes; a stream at the sound server shows that
    // playback really got there.
    ASSERT_TRUE(processEventsUntil([&] { return streams.begun() > 0; }))
        << "no stream reached the sound server";
    ASSERT_TRUE(processEventsUntil([&] {
        return playButtonOf(u"A tone to listen to"_s)->text() == play;
    })) << "the row still says it plays";
    // Nobody pressed Pause: reaching the end has to clear the playing record by itself and leave
    // no error.
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    EXPECT_EQ(errorLine(), QString());
    // The player also has to give up its stream at the end, not merely fall silent.
    EXPECT_TRUE(
        processEventsUntil([&] { return PulseAudioTestModule::playingStreamCount() == 0; }));

    playButtonOf(u"Not a recording"_s)->click();
    ASSERT_TRUE(processEventsUntil([&] { return !errorLine().isEmpty(); }))
        << "a recording that cannot be played says nothing";
    EXPECT_EQ(errorLine(), unplayable);
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    EXPECT_EQ(playButtonOf(u"Not a recording"_s)->text(), play);
}

// A download longer than its record's size, or than any recording when the record gives none,
// is no recording: it stops, says the recording cannot be played, and nothing plays. One of the
// record's size plays.
TEST_F(HistoryPlaybackDesktopTest, ADownloadLongerThanARecordingStopsWithTheError)
{
    const QByteArray recording(4096, 'r');
    struct Case
    {
        const char *name;
        qint64 audioBytes;
        BackendReply answer;
        bool plays;
    };
    // With 4096 bytes listed, a reply of 4097 already fails, so the limit is exact. With
    // audioBytes 0 no size is known, and only the general limit on recordings can end the flood.
    const Case cases[] = {
        {"one byte longer than its size", 4096, {200, recording + 'x', {}}, false},
        {"endless, its size known", 4096, endless(BackendReply::Endless::flood, recording), false},
        {"endless, its size unknown", 0,
            endless(BackendReply::Endless::flood, QByteArray(1024 * 1024, 'e')), false},
        {"of its size", 4096, {200, recording, {}}, true},
    };
    // All four are stored before the first page is shown, so each showPage below lists them all
    // and waits for the same count.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromLatin1(c.name);
        addRecord(text, recording, c.audioBytes, c.answer);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromLatin1(c.name);
        // The fake players belong to the fixture and keep what earlier cases played, while
        // showPage gives each case a new store and view.
        players.played.clear();
        showPage();
        ASSERT_TRUE(playButtonOf(text));
        playButtonOf(text)->click();
        if (c.plays) {
            ASSERT_TRUE(processEventsUntil([&] { return !players.played.isEmpty(); }));
            // Lets pending events run first, so that a second player or a late error would show in
            // the checks.
            processPendingEvents();
            EXPECT_EQ(playedAudio(), QStringList {QString::fromLatin1(recording)});
            EXPECT_EQ(buttonTextOf(text), pause);
            EXPECT_EQ(errorLine(), QString());
            continue;
        }
        ASSERT_TRUE(processEventsUntil([&] { return !errorLine().isEmpty(); }))
            << "the download never ended";
        processPendingEvents();
        EXPECT_EQ(errorLine(), unplayable);
        EXPECT_EQ(buttonTextOf(text), play);
        // The part that did arrive within the limit may not reach a player either.
        EXPECT_TRUE(players.played.isEmpty());
    }
}

// A download that stands still shows its row loading, until the request's time-out of silence,
// far shorter than the pauses of a reply that drips a byte at a time: then it ends with the
// error and the row offers Play again.
TEST_F(HistoryPlaybackDesktopTest, AStalledDownloadShowsItsRowLoadingUntilItsIdleLimit)
{
    const QString text = u"A recording that stalls"_s;
    const QString id = addRecord(text, QByteArray(4096, 'r'), 4096,
        endless(BackendReply::Endless::stall, QByteArray(100, 'r')));
    showPage();
    playButtonOf(text)->click();
    ASSERT_TRUE(processEventsUntil([&] { return downloadsAsked.value(id) == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return buttonTextOf(text) == loading; }));
    EXPECT_EQ(errorLine(), QString());
    // The limit is 30 seconds of silence. The manual clock stands still meanwhile, so the deadline
    // can be compared exactly.
    EXPECT_EQ(clock.nextDeadline(), clock.continuousTime() + 30s);

    // Moves the clock to the deadline, so the 30 seconds take no real time.
    ASSERT_TRUE(clock.runToDeadline([&] { return !errorLine().isEmpty(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !errorLine().isEmpty(); }));
    processPendingEvents();
    // A stall is a failed transfer and gets the sync error; `unplayable` is for recordings that
    // arrive too long or are not audio.
    EXPECT_EQ(errorLine(), failed);
    EXPECT_EQ(buttonTextOf(text), play);
    EXPECT_TRUE(players.played.isEmpty());
    // Ending the request has to close the connection too, which the backend sees as one abandoned.
    EXPECT_TRUE(processEventsUntil([&] { return backend.abandonedConnections() == 1; }));
}

// Pause on the loading row, Play on another, leaving the page, or the record leaving the list
// ends the download at once: its connection closes, nothing of it plays and nothing is said.
TEST_F(HistoryPlaybackDesktopTest, AStoppedDownloadIsAbandonedAndNeverPlays)
{
    const QString stalled = u"A recording on its way"_s;
    const QString other = u"Another recording"_s;
    const QString stalledID = addRecord(stalled, QByteArray(4096, 's'), 4096,
        endless(BackendReply::Endless::stall, QByteArray(100, 's')));
    addRecord(other, QByteArray(2048, 'o'), 2048);
    struct Case
    {
        const char *name;
        // The actions capture by reference and read view and store only when run, so they act on
        // the page showPage built for their own case.
        std::function<void()> stop;
        // What then plays.
        QStringList played;
    };
    // The removal has to stay last: it takes a record from the backend without lowering
    // recordCount, and a further showPage would wait for a record that no longer exists.
    const Case cases[] = {
        {"pause on its row", [&] { playButtonOf(stalled)->click(); }, {}},
        {"play on another row", [&] { playButtonOf(other)->click(); }, {QString(2048, u'o')}},
        {"page left", [&] { view->hide(); }, {}},
        {"record removed by a sync",
            [&] {
                // Removes the record on the backend only; the page learns of it through the
                // refresh that follows.
                DevelopmentHistory::of(backend)->remove(userID, stalledID);
                store->refresh();
            },
            {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        players.played.clear();
        // Both counters run on across the cases, as backend and fixture stay the same, so each
        // case measures from their present values.
        const int abandoned = backend.abandonedConnections();
        const int asked = downloadsAsked.value(stalledID);
        showPage();
        playButtonOf(stalled)->click();
        // The stop has to meet a download under way. Before the request reaches the backend there
        // would be no connection to abandon, and the count below would not rise.
        ASSERT_TRUE(processEventsUntil([&] { return downloadsAsked.value(stalledID) > asked; }));
        processPendingEvents();
        EXPECT_EQ(buttonTextOf(stalled), loading);

        c.stop();
        EXPECT_TRUE(processEventsUntil([&] {
            return backend.abandonedConnections() == abandoned + 1;
        })) << "the download goes on";
        // For the cases that expect no playback this holds at once, so the events processed next
        // are what would reveal a player started late.
        EXPECT_TRUE(processEventsUntil([&] { return playedAudio().size() == c.played.size(); }));
        processPendingEvents();
        EXPECT_EQ(store->loadingRecordID(), std::nullopt);
        EXPECT_EQ(playedAudio(), c.played);
        EXPECT_EQ(errorLine(), QString());
        // Hiding the view or removing the record leaves no row to read, so this applies only after
        // the two clicks.
        if (view->isVisible() && playButtonOf(stalled))
            EXPECT_EQ(buttonTextOf(stalled), play);
        if (!c.played.isEmpty())
            EXPECT_EQ(buttonTextOf(other), pause);
    }
}

// Play on a recording whose download is slow, then on another: the second plays, and the first
// never takes over when its download would have come in.
TEST_F(HistoryPlaybackDesktopTest, OnlyTheLatestPlayStartsPlayback)
{
    const QString slow = u"A long recording"_s;
    const QString quick = u"A short recording"_s;
    BackendReply late {200, QByteArray(4096, 'l'), {}};
    // Holds the reply back for three seconds, leaving time to press Play on the other row while
    // this download is still out.
    late.delay = 3s;
    const QString slowID = addRecord(slow, QByteArray(4096, 'l'), 4096, late);
    addRecord(quick, QByteArray(1024, 'q'), 1024);
    showPage();

    playButtonOf(slow)->click();
    ASSERT_TRUE(processEventsUntil([&] { return downloadsAsked.value(slowID) == 1; }));
    EXPECT_EQ(buttonTextOf(slow), loading);
    playButtonOf(quick)->click();
    // Ends on either outcome: the slow download is abandoned, or a second player has started. A
    // wrong takeover thus fails at the comparison below, with the audio shown, and not as a
    // time-out.
    ASSERT_TRUE(processEventsUntil([&] {
        return !players.played.isEmpty()
            && (backend.abandonedConnections() == 1 || players.played.size() > 1);
    }));
    processPendingEvents();
    EXPECT_EQ(playedAudio(), QStringList {QString(1024, u'q')});
    EXPECT_EQ(buttonTextOf(quick), pause);
    EXPECT_EQ(buttonTextOf(slow), play);
}

} // namespace
