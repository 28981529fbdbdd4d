/*
 * Stands in for the vocabulary backend by turning each request into a recorded call that stays
 * pending. A request is appended to `calls` together with reply objects of its own, then waits on
 * one of them, so a test can answer requests that overlap in whatever order it likes. Imports wait
 * on `import`, the other operations on `snapshot`. A wait that ends without an answer becomes a
 * cancellation.
 */
#pragma once

#include "Fakes/PendingReply.h"
#include "Vocabulary/PersonalVocabularyServing.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace Quillo {

// A backend whose every call waits for the test to answer it, recording what was asked.
class FakeVocabularyClient final : public PersonalVocabularyServing
{
public:
    struct Call
    {
        QString operation;
        QStringList arguments;
        QString sessionToken;
        // Held by shared pointer so that a waiting coroutine can keep its reply while `calls`
        // grows and moves its elements.
        std::shared_ptr<PendingReply<PersonalVocabularySnapshotResult>> snapshot
            = std::make_shared<PendingReply<PersonalVocabularySnapshotResult>>();
        std::shared_ptr<PendingReply<PersonalVocabularyImportResult>> import
            = std::make_shared<PendingReply<PersonalVocabularyImportResult>>();
    };

    // Not a coroutine itself: the call is recorded before the task is returned, and `answer` does
    // the waiting.
    QCoro::Task<PersonalVocabularySnapshotResult> fetchTerms(
        QString token, std::stop_token stop) override
    {
        return answer(record(QStringLiteral("fetch"), {}, token), stop);
    }
    QCoro::Task<PersonalVocabularySnapshotResult> addTerm(
        QString term, QString token, std::stop_token stop) override
    {
        return answer(record(QStringLiteral("add"), {term}, token), stop);
    }
    QCoro::Task<PersonalVocabularySnapshotResult> updateTerm(
        QString id, QString term, QString token, std::stop_token stop) override
    {
        return answer(record(QStringLiteral("update"), {id, term}, token), stop);
    }
    QCoro::Task<PersonalVocabularySnapshotResult> deleteTerm(
        QString id, QString token, std::stop_token stop) override
    {
        return answer(record(QStringLiteral("delete"), {id}, token), stop);
    }
    QCoro::Task<PersonalVocabularySnapshotResult> clearTerms(
        QString token, std::stop_token stop) override
    {
        return answer(record(QStringLiteral("clear"), {}, token), stop);
    }
    // Only the term of each item is recorded, in order: items with the terms "a" and "b" give the
    // arguments {"a", "b"}.
    QCoro::Task<PersonalVocabularyImportResult> importTerms(
        QList<PersonalVocabularyImportRequestItem> items, QString token,
        std::stop_token stop) override
    {
        QStringList terms;
        for (const PersonalVocabularyImportRequestItem &item : items)
            terms.append(item.term);
        // Copies the pointer out of the call, since the reference `record` returns may dangle once
        // another request is recorded during the wait.
        const auto reply = record(QStringLiteral("import"), terms, token).import;
        const std::stop_token heeded = ignoresCancellation ? std::stop_token() : stop;
        const auto answered = co_await reply->wait(heeded);
        if (!answered)
            co_return Cancellation {};
        co_return *answered;
    }

    QStringList operations() const
    {
        QStringList result;
        for (const Call &call : calls)
            result.append(call.operation);
        return result;
    }
    // Needs at least one recorded call. The reference holds only until the next request, which may
    // reallocate `calls`, so take it afresh after each one.
    Call &last() { return calls.back(); }

    std::vector<Call> calls;
    // Replies as if they had arrived before the request was cancelled.
    bool ignoresCancellation = false;

private:
    Call &record(const QString &operation, const QStringList &arguments, const QString &token)
    {
        calls.push_back({operation, arguments, token});
        return calls.back();
    }
    // `call` refers into `calls` and may be read only before the first suspension, hence the copy
    // of its reply.
    QCoro::Task<PersonalVocabularySnapshotResult> answer(const Call &call, std::stop_token stop)
    {
        const auto reply = call.snapshot;
        // A default stop token never reports a stop. The flag is read once as the wait begins, so
        // changing it later does not affect requests already waiting.
        const std::stop_token heeded = ignoresCancellation ? std::stop_token() : stop;
        const auto answered = co_await reply->wait(heeded);
        if (!answered)
            co_return Cancellation {};
        co_return *answered;
    }
};

} // namespace Quillo
