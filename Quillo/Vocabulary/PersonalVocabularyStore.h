#pragma once

#include "Support/TaskHandle.h"
#include "Vocabulary/DictationVocabulary.h"
#include "Vocabulary/PersonalVocabularyCache.h"
#include "Vocabulary/PersonalVocabularyError.h"
#include "Vocabulary/PersonalVocabularyImportPreview.h"
#include "Vocabulary/PersonalVocabularyServing.h"
#include "Vocabulary/VocabularySessionUpdating.h"

#include <QObject>
#include <QThreadPool>
#include <QUuid>

#include <cstdint>
#include <memory>

namespace Quillo {

// The signed-in account's personal vocabulary, for the whole application: what the vocabulary
// page shows and what every dictation hands the speech service. It never edits its list itself:
// each change goes to the backend, and only the complete snapshot of the reply, once valid,
// becomes the list and the cached file. At the start of a session the cached snapshot shows at
// once while the current one is fetched. One request at a time; a result that arrives after
// the account changed is dropped. Operations return at once and report through the published
// values, each with its change signal. Main thread only; the cache file is written and removed
// on a worker of its own, one call after the other in the order asked, and the store's end waits
// for the calls still queued.
class PersonalVocabularyStore final
    : public VocabularySessionUpdating
    , public DictationVocabulary
{
    Q_OBJECT

public:
    PersonalVocabularyStore(std::shared_ptr<PersonalVocabularyServing> client,
        PersonalVocabularyCache cache, QString environment, QObject *parent = nullptr);
    ~PersonalVocabularyStore() override;

    // Cancels the running request, forgets the old account's state, shows the new account's
    // cached snapshot and fetches the current one; the same session again also resets.
    void updateSession(const std::optional<QuilloAccountSession> &session) override;
    void removeCachedSnapshot() override;
    // The items as context terms, or none when they break any rule.
    QStringList contextTerms() const override;

    // Fetches the current snapshot unless a request runs or nobody is signed in. `keep` is the
    // error shown meanwhile and afterwards, whatever the fetch ends with: its own failure, even
    // `unauthorized`, is dropped and signs nobody out.
    void refresh(std::optional<PersonalVocabularyError> keep = std::nullopt);
    // Changes run their local pre-check first (its failure shows, and nothing is sent), then
    // send one request unless one runs or nobody is signed in. `raw` is sent as typed.
    void addTerm(const QString &raw);
    void updateTerm(const QString &id, const QString &raw);
    void deleteTerm(const QString &id);
    void clearTerms();
    // Imports the `available` candidates, in their order; the others are dropped.
    void importTerms(const QList<PersonalVocabularyImportCandidate> &candidates);
    // What the page dismisses once shown.
    void clearError();
    void clearLastImportSummary();

    const QList<PersonalVocabularyTerm> &items() const { return m_items; }
    std::int64_t revision() const { return m_revision; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isMutating() const { return m_isMutating; }
    // The items came from the disk and no snapshot of the server was applied since.
    bool isUsingCache() const { return m_isUsingCache; }
    // A snapshot was applied, or a fetch failed, since the session began.
    bool hasLoaded() const { return m_hasLoaded; }
    std::optional<PersonalVocabularyError> error() const { return m_error; }
    const std::optional<PersonalVocabularyImportSummary> &lastImportSummary() const
    {
        return m_lastImportSummary;
    }
    // The scalars of all terms together.
    std::int64_t totalCharacterCount() const;

Q_SIGNALS:
    void itemsChanged();
    void revisionChanged();
    void isRefreshingChanged();
    void isMutatingChanged();
    void isUsingCacheChanged();
    void hasLoadedChanged();
    void errorChanged();
    void lastImportSummaryChanged();

private:
    // What a request ends with: the vocabulary after it and, for an import, the server's
    // summary with the number of terms sent.
    struct Reply
    {
        PersonalVocabularySnapshot snapshot;
        std::optional<PersonalVocabularyImportSummary> summary;
        qsizetype requested = 0;
    };
    using ReplyResult = Result<Reply, PersonalVocabularyFailure>;
    using ChangeCall = std::function<QCoro::Task<ReplyResult>(
        PersonalVocabularyServing &client, QString sessionToken, std::stop_token stop)>;
    // What a request's task holds of the moment it started.
    struct Request
    {
        QUuid id;
        QuilloAccountSession session;
        QUuid generation;
    };

    static QCoro::Task<ReplyResult> snapshotReply(
        QCoro::Task<PersonalVocabularySnapshotResult> call);
    // The failure a finished request ends with; none when its reply may be applied.
    static std::optional<PersonalVocabularyError> failureOf(const ReplyResult &reply);
    // Whether a finished request's reply is to be dropped: the request was cancelled, the store
    // is gone, or its account or generation changed meanwhile.
    static bool isDropped(const TaskTarget<PersonalVocabularyStore> &self, const ReplyResult &reply,
        const Request &request);

    bool canStartRequest() const;
    Request beginRequest() const;
    bool isCurrent(const Request &request) const;
    void apply(const PersonalVocabularySnapshot &snapshot, bool usingCache);
    void saveToCache(const PersonalVocabularySnapshot &snapshot, const QString &userID);
    // Sends one change (an import when `isImport`) and applies the snapshot it returns.
    void performMutation(ChangeCall call, bool isImport = false);
    // Ends `task` from inside the task `id` without cancelling it.
    void finishTask(const QUuid &id);
    // Shows the failure; `unauthorized` is also signalled.
    void reportFailure(PersonalVocabularyError failure);
    void setError(std::optional<PersonalVocabularyError> error);

    const std::shared_ptr<PersonalVocabularyServing> client;
    const PersonalVocabularyCache cache;
    const QString environment;
    std::optional<QuilloAccountSession> session;
    QUuid generation = QUuid::createUuid();
    TaskHandle task;

    QList<PersonalVocabularyTerm> m_items;
    std::int64_t m_revision = 0;
    bool m_isRefreshing = false;
    bool m_isMutating = false;
    bool m_isUsingCache = false;
    bool m_hasLoaded = false;
    std::optional<PersonalVocabularyError> m_error;
    std::optional<PersonalVocabularyImportSummary> m_lastImportSummary;

    // Serial, so that a removal queued after a save is the file's last word. Last, so that its
    // end, which waits for the queued calls, comes first.
    QThreadPool cacheWorker;
};

} // namespace Quillo
