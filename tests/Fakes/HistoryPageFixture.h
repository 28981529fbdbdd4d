#pragma once

#include "Fakes/EventLoop.h"
#include "Fakes/FakeAudioStreamPlayer.h"
#include "Fakes/FakeCloudHistoryClient.h"
#include "Fakes/InMemorySecretStore.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ManualClock.h"
#include "History/HistoryInstallationIdentityStore.h"
#include "History/HistoryPage/HistoryView.h"
#include "History/HistoryStore.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace Quillo {

// A history page over a store of its own: local, or cloud-backed for an account whose server is
// a fake client, with recordings played by fake players and time on a manual clock.
class HistoryPageFixture : public LocalizationFixture
{
protected:
    void TearDown() override
    {
        view.reset();
        store.reset();
        LocalizationFixture::TearDown();
    }

    // A local store, or a cloud-backed one signed in as `account`, whose first sync has started.
    void makeStore(std::optional<QuilloAccountSession> account)
    {
        HistoryStore::Options options;
        if (!account)
            options.process.insert(QStringLiteral("XCTestConfigurationFilePath"), QString());
        else
            options.process = QProcessEnvironment();
        store = std::make_unique<HistoryStore>(std::move(options),
            HistoryStore::Collaborators {client, outbox,
                std::make_shared<HistoryInstallationIdentityStore>(
                    secrets, QStringLiteral("svc")),
                QStringLiteral("production"), nullptr, players.factory(), &clock});
        if (account)
            store->updateSession(*account);
    }

    // Lets the store's tasks and the fake's answers (each on a later turn) run their course, and
    // the outbox calls whose answers its worker posts back.
    void settle() const
    {
        processPendingEvents();
        while (!outbox->waitForDone(std::chrono::milliseconds(0))) {
            outbox->waitForDone(hangLimit);
            processPendingEvents();
        }
    }

    // A dictation of `text` without its recording, as the dictation hands it to the history.
    static CloudHistoryRecordDraft dictationWithoutAudio(const QString &text)
    {
        CloudHistoryRecordDraft dictation;
        dictation.sessionID = QUuid::createUuid();
        dictation.text = text;
        dictation.metadata
            = {TextProcessingOperation::original, std::nullopt, TextProcessingOutcome::success};
        dictation.safeError = HistorySafeError::audioUnavailable;
        return dictation;
    }

    QTemporaryDir root;
    ManualClock clock;
    InMemorySecretStore secrets;
    FakeAudioStreamPlayers players;
    std::shared_ptr<FakeCloudHistoryClient> client = std::make_shared<FakeCloudHistoryClient>();
    std::shared_ptr<AsyncCloudHistoryOutbox> outbox = std::make_shared<AsyncCloudHistoryOutbox>(
        std::make_shared<CloudHistoryOutbox>(root.path() + QStringLiteral("/CloudHistory")));
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<HistoryView> view;
};

} // namespace Quillo
