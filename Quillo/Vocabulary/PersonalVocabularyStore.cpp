#include "Vocabulary/PersonalVocabularyStore.h"

#include "Support/Publish.h"
#include "Support/Unicode.h"
#include "Vocabulary/PersonalVocabularyRules.h"

#include <utility>

namespace Quillo {

PersonalVocabularyStore::PersonalVocabularyStore(std::shared_ptr<PersonalVocabularyServing> client,
    PersonalVocabularyCache cache, QString environment, QObject *parent)
    : QObject(parent)
    , client(std::move(client))
    , cache(std::move(cache))
    , environment(std::move(environment))
{ }

PersonalVocabularyStore::~PersonalVocabularyStore() = default;

void PersonalVocabularyStore::updateSession(const std::optional<QuilloAccountSession> &newSession)
{
    task = {};
    generation = QUuid::createUuid();
    session = newSession;

    // Observers see the empty state also on a direct switch from one account to another.
    publish(*this, m_items, QList<PersonalVocabularyTerm>(), &PersonalVocabularyStore::itemsChanged);
    publish(*this, m_revision, 0, &PersonalVocabularyStore::revisionChanged);
    publish(*this, m_isRefreshing, false, &PersonalVocabularyStore::isRefreshingChanged);
    publish(*this, m_isMutating, false, &PersonalVocabularyStore::isMutatingChanged);
    publish(*this, m_isUsingCache, false, &PersonalVocabularyStore::isUsingCacheChanged);
    publish(*this, m_hasLoaded, false, &PersonalVocabularyStore::hasLoadedChanged);
    setError(std::nullopt);
    clearLastImportSummary();
    if (!session)
        return;

    if (const auto cached = cache.load(environment, session->userID))
        apply(*cached, true);
    refresh();
}

void PersonalVocabularyStore::setOnUnauthorized(std::function<void()> handler)
{
    onUnauthorized = std::move(handler);
}

void PersonalVocabularyStore::removeCachedSnapshot()
{
    if (session)
        cache.remove(environment, session->userID);
}

QStringList PersonalVocabularyStore::contextTerms() const
{
    return validatedContextTerms(dictationVocabularyTerms(m_items));
}

std::int64_t PersonalVocabularyStore::totalCharacterCount() const
{
    std::int64_t total = 0;
    for (const PersonalVocabularyTerm &item : m_items)
        total += Unicode::scalarCount(item.term);
    return total;
}

void PersonalVocabularyStore::clearError()
{
    setError(std::nullopt);
}

void PersonalVocabularyStore::clearLastImportSummary()
{
    publish(*this, m_lastImportSummary, std::nullopt,
        &PersonalVocabularyStore::lastImportSummaryChanged);
}

void PersonalVocabularyStore::setError(std::optional<PersonalVocabularyError> error)
{
    publish(*this, m_error, error, &PersonalVocabularyStore::errorChanged);
}

bool PersonalVocabularyStore::canStartRequest() const
{
    return task.id().isNull() && !m_isMutating && session;
}

bool PersonalVocabularyStore::isCurrent(
    const QuilloAccountSession &requestSession, const QUuid &requestGeneration) const
{
    return generation == requestGeneration && session && session->userID == requestSession.userID
        && session->token == requestSession.token;
}

void PersonalVocabularyStore::apply(const PersonalVocabularySnapshot &snapshot, bool usingCache)
{
    publish(*this, m_items, snapshot.items, &PersonalVocabularyStore::itemsChanged);
    publish(*this, m_revision, snapshot.revision, &PersonalVocabularyStore::revisionChanged);
    publish(*this, m_hasLoaded, true, &PersonalVocabularyStore::hasLoadedChanged);
    publish(*this, m_isUsingCache, usingCache, &PersonalVocabularyStore::isUsingCacheChanged);
    setError(std::nullopt);
}

void PersonalVocabularyStore::saveToCache(
    const PersonalVocabularySnapshot &snapshot, const QString &userID) const
{
    // A failed write leaves the old file; the next applied snapshot tries again.
    (void)cache.save(snapshot, environment, userID);
}

void PersonalVocabularyStore::finishTask(const QUuid &id)
{
    if (task.id() == id)
        task.detach();
}

void PersonalVocabularyStore::reportFailure(PersonalVocabularyError failure)
{
    setError(failure);
    if (failure == PersonalVocabularyError::unauthorized && onUnauthorized) {
        // The handler signs out, which empties this store.
        const std::function<void()> handler = onUnauthorized;
        handler();
    }
}

void PersonalVocabularyStore::refresh(std::optional<PersonalVocabularyError> keep)
{
    if (!canStartRequest())
        return;
    const QuilloAccountSession requestSession = *session;
    const QUuid requestGeneration = generation;
    publish(*this, m_isRefreshing, true, &PersonalVocabularyStore::isRefreshingChanged);
    setError(keep);

    const QUuid id = QUuid::createUuid();
    task = TaskHandle::start(
        this,
        [id, client = client, requestSession, requestGeneration, keep](
            TaskTarget<PersonalVocabularyStore> self) -> QCoro::Task<> {
            const auto fetched = co_await client->fetchTerms(requestSession.token, self.stopToken());
            if (!self || !self->isCurrent(requestSession, requestGeneration))
                co_return;
            std::optional<PersonalVocabularyError> failure;
            if (!fetched) {
                if (isCancellation(fetched.error()))
                    co_return;
                failure = std::get<PersonalVocabularyError>(fetched.error());
            } else {
                failure = validateVocabularySnapshot(fetched.value());
            }

            if (!failure) {
                self->apply(fetched.value(), false);
                self->setError(keep);
                self->saveToCache(fetched.value(), requestSession.userID);
                publish(*self, self->m_isRefreshing, false,
                    &PersonalVocabularyStore::isRefreshingChanged);
                self->finishTask(id);
                co_return;
            }

            publish(
                *self, self->m_isRefreshing, false, &PersonalVocabularyStore::isRefreshingChanged);
            publish(*self, self->m_hasLoaded, true, &PersonalVocabularyStore::hasLoadedChanged);
            self->finishTask(id);
            // A refused token signs out whatever error was kept.
            if (*failure == PersonalVocabularyError::unauthorized)
                self->reportFailure(*failure);
            else if (keep)
                self->reportFailure(*keep);
            // An account whose vocabulary the server has not set up yet has none.
            else if (*failure == PersonalVocabularyError::backendNotProvisioned
                && self->m_items.isEmpty())
                self->setError(std::nullopt);
            else
                self->reportFailure(*failure);
        },
        id);
}

void PersonalVocabularyStore::performMutation(SnapshotCall call)
{
    if (!canStartRequest())
        return;
    const QuilloAccountSession requestSession = *session;
    const QUuid requestGeneration = generation;
    publish(*this, m_isMutating, true, &PersonalVocabularyStore::isMutatingChanged);
    setError(std::nullopt);

    const QUuid id = QUuid::createUuid();
    task = TaskHandle::start(
        this,
        [id, client = client, call = std::move(call), requestSession, requestGeneration](
            TaskTarget<PersonalVocabularyStore> self) -> QCoro::Task<> {
            const auto changed = co_await call(*client, requestSession.token, self.stopToken());
            if (!self || !self->isCurrent(requestSession, requestGeneration))
                co_return;
            std::optional<PersonalVocabularyError> failure;
            if (!changed) {
                if (isCancellation(changed.error()))
                    co_return;
                failure = std::get<PersonalVocabularyError>(changed.error());
            } else {
                failure = validateVocabularySnapshot(changed.value());
            }

            if (!failure) {
                self->apply(changed.value(), false);
                self->saveToCache(changed.value(), requestSession.userID);
                publish(*self, self->m_isMutating, false, &PersonalVocabularyStore::isMutatingChanged);
                self->finishTask(id);
                co_return;
            }

            publish(*self, self->m_isMutating, false, &PersonalVocabularyStore::isMutatingChanged);
            self->finishTask(id);
            self->reportFailure(*failure);
            // The server's current list, with the message still shown.
            if (*failure == PersonalVocabularyError::duplicateTerm)
                self->refresh(*failure);
        },
        id);
}

void PersonalVocabularyStore::addTerm(const QString &raw)
{
    if (const auto refused = checkVocabularyAddition(raw, m_items)) {
        reportFailure(*refused);
        return;
    }
    performMutation([raw](PersonalVocabularyServing &client, QString token, std::stop_token stop) {
        return client.addTerm(raw, std::move(token), std::move(stop));
    });
}

void PersonalVocabularyStore::updateTerm(const QString &id, const QString &raw)
{
    if (const auto refused = checkVocabularyEdit(id, raw, m_items)) {
        reportFailure(*refused);
        return;
    }
    performMutation(
        [id, raw](PersonalVocabularyServing &client, QString token, std::stop_token stop) {
            return client.updateTerm(id, raw, std::move(token), std::move(stop));
        });
}

void PersonalVocabularyStore::deleteTerm(const QString &id)
{
    performMutation([id](PersonalVocabularyServing &client, QString token, std::stop_token stop) {
        return client.deleteTerm(id, std::move(token), std::move(stop));
    });
}

void PersonalVocabularyStore::clearTerms()
{
    performMutation([](PersonalVocabularyServing &client, QString token, std::stop_token stop) {
        return client.clearTerms(std::move(token), std::move(stop));
    });
}

void PersonalVocabularyStore::importTerms(const QList<PersonalVocabularyImportCandidate> &candidates)
{
    QList<PersonalVocabularyImportRequestItem> requestItems;
    QStringList terms;
    for (const PersonalVocabularyImportCandidate &candidate : candidates) {
        if (candidate.status != PersonalVocabularyImportCandidateStatus::available)
            continue;
        requestItems.append({candidate.id, candidate.term});
        terms.append(candidate.term);
    }
    if (const auto refused = checkVocabularyImport(terms, m_items)) {
        reportFailure(*refused);
        return;
    }
    if (!canStartRequest())
        return;
    const QuilloAccountSession requestSession = *session;
    const QUuid requestGeneration = generation;
    publish(*this, m_isMutating, true, &PersonalVocabularyStore::isMutatingChanged);
    setError(std::nullopt);
    clearLastImportSummary();

    const QUuid id = QUuid::createUuid();
    task = TaskHandle::start(
        this,
        [id, client = client, requestItems, requestSession, requestGeneration](
            TaskTarget<PersonalVocabularyStore> self) -> QCoro::Task<> {
            const auto imported = co_await client->importTerms(
                requestItems, requestSession.token, self.stopToken());
            if (!self || !self->isCurrent(requestSession, requestGeneration))
                co_return;
            std::optional<PersonalVocabularyError> failure;
            if (!imported) {
                if (isCancellation(imported.error()))
                    co_return;
                failure = std::get<PersonalVocabularyError>(imported.error());
            } else {
                failure = validateVocabularySnapshot(imported.value().snapshot);
                const PersonalVocabularyImportSummary &summary = imported.value().summary;
                // Both parts are checked first, so their sum cannot overflow.
                const bool addsUp = summary.requested == requestItems.size()
                    && summary.created >= 0 && summary.skippedExisting >= 0
                    && summary.created <= summary.requested
                    && summary.skippedExisting == summary.requested - summary.created;
                if (!failure && !addsUp)
                    failure = PersonalVocabularyError::invalidResponse;
            }

            if (!failure) {
                self->apply(imported.value().snapshot, false);
                self->saveToCache(imported.value().snapshot, requestSession.userID);
                publish(*self, self->m_lastImportSummary,
                    std::optional(imported.value().summary),
                    &PersonalVocabularyStore::lastImportSummaryChanged);
                publish(*self, self->m_isMutating, false, &PersonalVocabularyStore::isMutatingChanged);
                self->finishTask(id);
                co_return;
            }

            publish(*self, self->m_isMutating, false, &PersonalVocabularyStore::isMutatingChanged);
            self->finishTask(id);
            self->reportFailure(*failure);
            if (*failure == PersonalVocabularyError::importCapacityChanged
                || *failure == PersonalVocabularyError::duplicateTerm)
                self->refresh(*failure);
        },
        id);
}

} // namespace Quillo
