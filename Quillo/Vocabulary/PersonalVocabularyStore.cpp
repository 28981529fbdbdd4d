/*
 * Holds one account's term list in memory and replaces it whole from server replies or, when a
 * session starts, from the disk. refresh() and performMutation() share the single `task` slot:
 * canStartRequest() guards it, beginRequest() records the session and generation, and the reply
 * passes isDropped() and failureOf() before apply() shows it and saveToCache() queues the write.
 * The public change methods wrap one client call in a closure and hand it to performMutation().
 * After each wait a task reaches the store only through `self`, because the store may be gone or
 * serve another account by then.
 */
#include "Vocabulary/PersonalVocabularyStore.h"

#include "Support/Publish.h"
#include "Support/Unicode.h"
#include "Vocabulary/PersonalVocabularyRules.h"

#include <utility>

namespace Quillo {

PersonalVocabularyStore::PersonalVocabularyStore(std::shared_ptr<PersonalVocabularyServing> client,
    PersonalVocabularyCache cache, QString environment, QObject *parent)
    : VocabularySessionUpdating(parent)
    , client(std::move(client))
    , cache(std::move(cache))
    , environment(std::move(environment))
{
    cacheWorker.setMaxThreadCount(1);
    // The file is written after each answer of the server: its thread ends once the queue is
    // empty, and a waiting program keeps none.
    cacheWorker.setExpiryTimeout(0);
}

PersonalVocabularyStore::~PersonalVocabularyStore() = default;

void PersonalVocabularyStore::updateSession(const std::optional<QuilloAccountSession> &newSession)
{
    // The slot is emptied first, because the refresh() at the end is refused while task.id() is
    // set.
    task = {};
    // Replies of requests begun earlier now fail isCurrent(), even when the same user returns with
    // the same token and both would still match.
    generation = QUuid::createUuid();
    session = newSession;

    // Observers see the empty state also on a direct switch from one account to another.
    publish(
        *this, m_items, QList<PersonalVocabularyTerm>(), &PersonalVocabularyStore::itemsChanged);
    publish(*this, m_revision, 0, &PersonalVocabularyStore::revisionChanged);
    // A dropped task returns without touching its flags, so they are cleared here. A leftover
    // m_isMutating would make canStartRequest() refuse each later request of the new session.
    publish(*this, m_isRefreshing, false, &PersonalVocabularyStore::isRefreshingChanged);
    publish(*this, m_isMutating, false, &PersonalVocabularyStore::isMutatingChanged);
    publish(*this, m_isUsingCache, false, &PersonalVocabularyStore::isUsingCacheChanged);
    publish(*this, m_hasLoaded, false, &PersonalVocabularyStore::hasLoadedChanged);
    setError(std::nullopt);
    clearLastImportSummary();
    if (!session)
        return;

    // Read directly on this thread, unlike saves and removals, so the list is in place before the
    // fetch starts. apply() also sets m_hasLoaded, so a cached list counts as loaded while the
    // server is still being asked.
    if (const auto cached = cache.load(environment, session->userID))
        apply(*cached, true);
    // Comes after the cached snapshot so that the server's answer is the later one applied.
    refresh();
}

void PersonalVocabularyStore::removeCachedSnapshot()
{
    // The user id is copied now, so a session change before the worker runs cannot redirect the
    // removal to another account's file. Without a session nothing is removed: a sign-out must
    // call this before updateSession() clears it.
    if (session)
        cacheWorker.start([cache = cache, environment = environment, userID = session->userID] {
            cache.remove(environment, userID);
        });
}

QStringList PersonalVocabularyStore::contextTerms() const
{
    return validatedContextTerms(dictationVocabularyTerms(m_items));
}

std::int64_t PersonalVocabularyStore::totalCharacterCount() const
{
    std::int64_t total = 0;
    // Scalars rather than QString::size(): a term made of "a" and one emoji outside the BMP counts
    // 2 here, while its UTF-16 length is 3.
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
    // A request asked for while another runs is dropped without an error, not queued. The slot
    // stays taken until finishTask(), so clearing a flag alone does not yet admit the next
    // request.
    return task.id().isNull() && !m_isMutating && session;
}

PersonalVocabularyStore::Request PersonalVocabularyStore::beginRequest() const
{
    // Dereferences `session`, so canStartRequest() must have returned true just before.
    return {QUuid::createUuid(), *session, generation};
}

bool PersonalVocabularyStore::isCurrent(const Request &request) const
{
    return generation == request.generation && session && session->userID == request.session.userID
        && session->token == request.session.token;
}

QCoro::Task<PersonalVocabularyStore::ReplyResult> PersonalVocabularyStore::snapshotReply(
    QCoro::Task<PersonalVocabularySnapshotResult> call)
{
    // Static, so the wait needs no store. The empty summary and the count of 0 make failureOf()
    // skip its import checks.
    auto reply = co_await std::move(call);
    if (!reply)
        co_return reply.error();
    co_return Reply {std::move(reply).value(), std::nullopt, 0};
}

std::optional<PersonalVocabularyError> PersonalVocabularyStore::failureOf(const ReplyResult &reply)
{
    // isDropped() must have ruled out a cancellation first: std::get throws when the failure holds
    // anything but a vocabulary error.
    if (!reply)
        return std::get<PersonalVocabularyError>(reply.error());
    if (const auto invalid = validateVocabularySnapshot(reply.value().snapshot))
        return invalid;
    // The summary must match what was sent: with 10 terms requested and 7 created, only 3 skipped
    // is accepted, and 2 or 4 is an invalid response. Replies without a summary pass.
    const auto &summary = reply.value().summary;
    // Both parts are checked first, so their sum cannot overflow.
    if (summary
        && (summary->requested != reply.value().requested || summary->created < 0
            || summary->skippedExisting < 0 || summary->created > summary->requested
            || summary->skippedExisting != summary->requested - summary->created))
        return PersonalVocabularyError::invalidResponse;
    return std::nullopt;
}

bool PersonalVocabularyStore::isDropped(const TaskTarget<PersonalVocabularyStore> &self,
    const ReplyResult &reply, const Request &request)
{
    // `self` is tested first because the last test dereferences it. That last test also drops real
    // failures of an old session, so they never show under the new one.
    return !self || (!reply && isCancellation(reply.error())) || !self->isCurrent(request);
}

void PersonalVocabularyStore::apply(const PersonalVocabularySnapshot &snapshot, bool usingCache)
{
    // The values change one after the other, so a slot on itemsChanged still reads the old
    // revision. The error goes last, and a caller that wants to keep one must set it again
    // afterwards.
    publish(*this, m_items, snapshot.items, &PersonalVocabularyStore::itemsChanged);
    publish(*this, m_revision, snapshot.revision, &PersonalVocabularyStore::revisionChanged);
    publish(*this, m_hasLoaded, true, &PersonalVocabularyStore::hasLoadedChanged);
    publish(*this, m_isUsingCache, usingCache, &PersonalVocabularyStore::isUsingCacheChanged);
    setError(std::nullopt);
}

void PersonalVocabularyStore::saveToCache(
    const PersonalVocabularySnapshot &snapshot, const QString &userID)
{
    // Everything is captured by value, because the worker may run this after the store has moved
    // on to another list or account.
    cacheWorker.start([cache = cache, snapshot, environment = environment, userID] {
        // A failed write leaves the old file; the next applied snapshot tries again.
        (void)cache.save(snapshot, environment, userID);
    });
}

void PersonalVocabularyStore::finishTask(const QUuid &id)
{
    // A slot called by an earlier signal may have switched the account and started a new task. Its
    // id differs, and it must keep the slot.
    if (task.id() == id)
        task.detach();
}

void PersonalVocabularyStore::reportFailure(PersonalVocabularyError failure)
{
    // Set before the signal: a receiver that signs out clears the error through updateSession(),
    // and the other order would put it back on the emptied store.
    setError(failure);
    // A receiver may sign out, which empties this store.
    if (failure == PersonalVocabularyError::unauthorized)
        Q_EMIT unauthorized();
}

void PersonalVocabularyStore::refresh(std::optional<PersonalVocabularyError> keep)
{
    if (!canStartRequest())
        return;
    const Request request = beginRequest();
    publish(*this, m_isRefreshing, true, &PersonalVocabularyStore::isRefreshingChanged);
    setError(keep);

    // The closure holds its own share of the client, which therefore outlives the request even if
    // the store does not.
    task = TaskHandle::start(
        this,
        [request, client = client, keep](
            TaskTarget<PersonalVocabularyStore> self) -> QCoro::Task<> {
            const ReplyResult reply = co_await snapshotReply(
                client->fetchTerms(request.session.token, self.stopToken()));
            // The flags are left alone here: they may already belong to a newer request.
            if (isDropped(self, reply, request))
                co_return;
            const auto failure = failureOf(reply);
            if (!failure) {
                self->apply(reply.value().snapshot, false);
                // apply() has just cleared the error, so the kept one is put back. After a
                // duplicateTerm refusal the user thus sees the fresh list together with the
                // message.
                self->setError(keep);
                // The user comes from the request, since a slot called by apply() may have changed
                // `session` meanwhile.
                self->saveToCache(reply.value().snapshot, request.session.userID);
                publish(*self, self->m_isRefreshing, false,
                    &PersonalVocabularyStore::isRefreshingChanged);
                self->finishTask(request.id);
                co_return;
            }

            publish(
                *self, self->m_isRefreshing, false, &PersonalVocabularyStore::isRefreshingChanged);
            publish(*self, self->m_hasLoaded, true, &PersonalVocabularyStore::hasLoadedChanged);
            // Ends the task before anything is reported, because a slot on errorChanged or
            // unauthorized may ask for a new request, which a taken slot would refuse.
            self->finishTask(request.id);
            // The kept error stays on screen; the fetch's own failure, a refused token included,
            // is dropped.
            if (keep)
                self->reportFailure(*keep);
            // An account whose vocabulary the server has not set up yet has none.
            else if (*failure == PersonalVocabularyError::backendNotProvisioned
                && self->m_items.isEmpty())
                self->setError(std::nullopt);
            else
                self->reportFailure(*failure);
        },
        request.id);
}

void PersonalVocabularyStore::performMutation(ChangeCall call, bool isImport)
{
    if (!canStartRequest())
        return;
    const Request request = beginRequest();
    publish(*this, m_isMutating, true, &PersonalVocabularyStore::isMutatingChanged);
    setError(std::nullopt);
    // Just an import forgets the previous summary; the other changes leave it for the page to
    // dismiss.
    if (isImport)
        clearLastImportSummary();

    task = TaskHandle::start(
        this,
        [request, client = client, call = std::move(call)](
            TaskTarget<PersonalVocabularyStore> self) -> QCoro::Task<> {
            const ReplyResult reply
                = co_await call(*client, request.session.token, self.stopToken());
            // From here the steps mirror refresh(), with m_isMutating in place of m_isRefreshing.
            if (isDropped(self, reply, request))
                co_return;
            const auto failure = failureOf(reply);
            if (!failure) {
                self->apply(reply.value().snapshot, false);
                self->saveToCache(reply.value().snapshot, request.session.userID);
                if (reply.value().summary)
                    publish(*self, self->m_lastImportSummary, reply.value().summary,
                        &PersonalVocabularyStore::lastImportSummaryChanged);
                publish(
                    *self, self->m_isMutating, false, &PersonalVocabularyStore::isMutatingChanged);
                self->finishTask(request.id);
                co_return;
            }

            // Both the flag and the slot must be free before the refresh() below, or
            // canStartRequest() would refuse it and the outdated list would stay.
            publish(*self, self->m_isMutating, false, &PersonalVocabularyStore::isMutatingChanged);
            self->finishTask(request.id);
            self->reportFailure(*failure);
            // The server's current list, with the message still shown.
            if (*failure == PersonalVocabularyError::duplicateTerm
                || *failure == PersonalVocabularyError::importCapacityChanged)
                self->refresh(*failure);
        },
        request.id);
}

void PersonalVocabularyStore::addTerm(const QString &raw)
{
    // Checks against the list held here, which may lag behind the server, so the server can still
    // answer duplicateTerm and set off the refresh in performMutation().
    if (const auto refused = checkVocabularyAddition(raw, m_items)) {
        reportFailure(*refused);
        return;
    }
    performMutation([raw](PersonalVocabularyServing &client, QString token, std::stop_token stop) {
        return snapshotReply(client.addTerm(raw, std::move(token), std::move(stop)));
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
            return snapshotReply(client.updateTerm(id, raw, std::move(token), std::move(stop)));
        });
}

void PersonalVocabularyStore::deleteTerm(const QString &id)
{
    // No local check: an id that is not in m_items is still sent, and the server's answer decides.
    performMutation([id](PersonalVocabularyServing &client, QString token, std::stop_token stop) {
        return snapshotReply(client.deleteTerm(id, std::move(token), std::move(stop)));
    });
}

void PersonalVocabularyStore::clearTerms()
{
    performMutation([](PersonalVocabularyServing &client, QString token, std::stop_token stop) {
        return snapshotReply(client.clearTerms(std::move(token), std::move(stop)));
    });
}

void PersonalVocabularyStore::importTerms(
    const QList<PersonalVocabularyImportCandidate> &candidates)
{
    QList<PersonalVocabularyImportRequestItem> requestItems;
    QStringList terms;
    for (const PersonalVocabularyImportCandidate &candidate : candidates) {
        // Both lists grow in the same pass, so the check below sees exactly the terms that are
        // sent. Of 5 candidates with 3 available, 3 are checked and sent, and failureOf() then
        // expects a summary with 3 requested.
        if (candidate.status != PersonalVocabularyImportCandidateStatus::available)
            continue;
        requestItems.append({candidate.id, candidate.term});
        terms.append(candidate.term);
    }
    if (const auto refused = checkVocabularyImport(terms, m_items)) {
        reportFailure(*refused);
        return;
    }
    // Does not use snapshotReply(), which would lose the summary and the number of terms sent.
    performMutation(
        [requestItems](PersonalVocabularyServing &client, QString token,
            std::stop_token stop) -> QCoro::Task<ReplyResult> {
            auto reply
                = co_await client.importTerms(requestItems, std::move(token), std::move(stop));
            if (!reply)
                co_return reply.error();
            co_return Reply {
                std::move(reply.value().snapshot), reply.value().summary, requestItems.size()};
        },
        true);
}

} // namespace Quillo
