#pragma once

#include "Audio/Speech/SpeechSessionLeaseManaging.h"
#include "Fakes/PendingReply.h"

#include <QMetaMethod>

#include <deque>
#include <optional>
#include <stop_token>
#include <utility>

namespace Quillo {

// A lease manager without a backend: it records what the model does to it, and the test plays a
// 401 by emitting `unauthorized`. Each consumeLease() takes the next of `scriptedLeases` at once;
// with none left it waits for the test to answer through `lease`, until its token stops or an
// invalidation cancels it, as the manager's own fetch is cancelled.
class FakeSpeechSessionLeaseManager final : public SpeechSessionLeaseManaging
{
public:
    void invalidate() override
    {
        ++invalidations;
        authToken.reset();
        std::exchange(invalidation, {}).request_stop();
    }
    void updateAuthToken(const QString &token) override
    {
        if (token.isEmpty())
            return invalidate();
        authToken = token;
    }
    void renewAuthToken(const QString &previous, const QString &renewed) override
    {
        if (renewed.isEmpty() || authToken != previous)
            return invalidate();
        ++renewals;
        authToken = renewed;
    }
    QCoro::Task<Result<SpeechSessionLease, Failure<QuilloCloudError>>> consumeLease(
        std::stop_token token) override
    {
        ++consumes;
        std::optional<Result<SpeechSessionLease, QuilloCloudError>> answer;
        if (!scriptedLeases.empty()) {
            answer.emplace(std::move(scriptedLeases.front()));
            scriptedLeases.pop_front();
        } else {
            std::stop_source stop;
            const auto stopWait = [&stop] { stop.request_stop(); };
            const std::stop_callback onCallerStop(token, stopWait);
            const std::stop_callback onInvalidation(invalidation.get_token(), stopWait);
            answer = co_await lease.wait(stop.get_token());
        }
        if (!answer || token.stop_requested())
            co_return Cancellation {};
        if (!answer->hasValue())
            co_return answer->error();
        co_return std::move(*answer).value();
    }

    // How many receivers a 401 reaches.
    int unauthorizedReceivers() const
    {
        const QByteArray signal = '2'
            + QMetaMethod::fromSignal(&SpeechSessionLeaseManaging::unauthorized).methodSignature();
        return receivers(signal.constData());
    }

    int invalidations = 0;
    // Tokens of the held account exchanged for renewed ones.
    int renewals = 0;
    int consumes = 0;
    // The token it holds; a secret in real use, so tests compare it without printing it.
    std::optional<QString> authToken;
    std::deque<Result<SpeechSessionLease, QuilloCloudError>> scriptedLeases;
    PendingReply<Result<SpeechSessionLease, QuilloCloudError>> lease;

private:
    // Stopped by each invalidation, and then replaced.
    std::stop_source invalidation;
};

} // namespace Quillo
