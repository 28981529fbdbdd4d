#include "History/HistoryPage/HistoryView.h"

#include "Audio/RecordingArchive.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/EventLoop.h"
#include "Fakes/InMemorySecretStore.h"
#include "Fakes/LocalizationFixture.h"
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
#include <QLabel>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// `seconds` of a 440 Hz tone, as the program records it: an AAC file made by its own archive.
QByteArray recordedTone(const QString &folder, double seconds)
{
    const int frames = int(16000 * seconds);
    QByteArray pcm(frames * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int frame = 0; frame < frames; ++frame)
        samples[frame] = qint16(8000 * std::sin(2 * std::numbers::pi * 440 * frame / 16000.0));
    RecordingArchive archive(folder);
    archive.setEnabled(true);
    archive.append(pcm);
    const auto result = archive.finish(qint64(seconds * 1000));
    if (!result)
        return {};
    QFile file(result->url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The history page of an account on the development backend, over its TLS connection, playing
// with the program's own player on the headless desktop's sound server.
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
        view.reset();
        store.reset();
        LocalizationFixture::TearDown();
    }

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
        ASSERT_TRUE(runTask(client->uploadRecord(payload, audio, token, {})));
    }

    void showPage()
    {
        // A cloud-backed store: without the test host's environment.
        HistoryStore::Options options;
        options.process = QProcessEnvironment();
        store = std::make_unique<HistoryStore>(std::move(options),
            HistoryStore::Collaborators {client,
                std::make_shared<CloudHistoryOutbox>(root.path() + u"/CloudHistory"_s),
                std::make_shared<HistoryInstallationIdentityStore>(secrets, u"svc"_s),
                u"development"_s, nullptr, &MediaPlayerModule::makePlayer});
        const auto *user = DevelopmentAccounts::of(backend)->userForToken(token);
        ASSERT_TRUE(user);
        store->updateSession(QuilloAccountSession {
            token, user->id, u"tester@example.com"_s, true, u"Tester"_s, u"T"_s});
        view = std::make_unique<HistoryView>(*store);
        view->resize(880, 760);
        view->show();
        ASSERT_TRUE(processEventsUntil(
            [&] { return !store->isRefreshing() && store->records().size() == 2; }));
        processPendingEvents();
    }

    QToolButton *playButtonOf(const QString &text) const
    {
        for (HistoryRow *row : view->findChildren<HistoryRow *>()) {
            const auto *label = row->findChild<QLabel *>(u"history.record.transcript"_s);
            if (label && label->text() == text)
                return row->findChild<QToolButton *>(u"history.record.play"_s);
        }
        return nullptr;
    }

    QString errorLine() const
    {
        const auto *line = view->findChild<QuilloTextLabel *>(u"history.error"_s);
        return line && line->isVisible() ? line->title() : QString();
    }

    QTemporaryDir root;
    DevelopmentBackend backend;
    const QString token
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    std::shared_ptr<PocketBaseHistoryClient> client = std::make_shared<PocketBaseHistoryClient>(
        backend.baseURL(), backend.sessionConfiguration());
    InMemorySecretStore secrets;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<HistoryView> view;
};

TEST_F(HistoryPlaybackDesktopTest, ARecordingFromTheBackendPlaysToItsEndAndOneThatIsNotAudioFails)
{
    const QByteArray tone = recordedTone(root.path(), 1.5);
    ASSERT_FALSE(tone.isEmpty()) << "the archive made no recording";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    upload(u"A tone to listen to"_s, tone, now.addSecs(-60));
    upload(u"Not a recording"_s, QByteArray(20000, 'x'), now.addSecs(-120));
    showPage();
    const QString play = L10n::string(u"history.audio.play");
    const QString pause = L10n::string(u"history.audio.pause");
    ASSERT_EQ(PulseAudioTestModule::playingStreamCount(), 0);

    QToolButton *button = playButtonOf(u"A tone to listen to"_s);
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(processEventsUntil([&] { return PulseAudioTestModule::playingStreamCount() > 0; }))
        << "no stream reached the sound server";
    EXPECT_EQ(playButtonOf(u"A tone to listen to"_s)->text(), pause);
    ASSERT_TRUE(processEventsUntil([&] {
        return playButtonOf(u"A tone to listen to"_s)->text() == play;
    })) << "the row still says it plays";
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    EXPECT_EQ(errorLine(), QString());
    EXPECT_TRUE(
        processEventsUntil([&] { return PulseAudioTestModule::playingStreamCount() == 0; }));

    playButtonOf(u"Not a recording"_s)->click();
    ASSERT_TRUE(processEventsUntil([&] { return !errorLine().isEmpty(); }))
        << "a recording that cannot be played says nothing";
    EXPECT_EQ(errorLine(), L10n::string(u"history.cloud.sync_failed"));
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    EXPECT_EQ(playButtonOf(u"Not a recording"_s)->text(), play);
}

} // namespace
