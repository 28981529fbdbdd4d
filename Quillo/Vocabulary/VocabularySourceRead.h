#pragma once

#include "Support/Result.h"
#include "Support/SharedCompletion.h"
#include "Vocabulary/PersonalVocabularyTransfer.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFuture>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>
#include <stop_token>
#include <utility>

namespace Quillo {

// Runs the blocking `read(cancelled)` on a worker thread while the calling thread only waits.
// Stopping `stop` ends the wait at once with a cancellation and sets `cancelled` for the worker
// to give up.
template<typename Read>
QCoro::Task<VocabularySourceResult> readVocabularySourceOffThread(Read read, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return Cancellation {};
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    const auto completion = std::make_shared<SharedCompletion<VocabularySourceResult>>();
    // The result comes back on the main thread; a completion nobody waits for any more drops it.
    // Qt 6.4 requires a continuation's context to outlive the read, so it is the application.
    QtConcurrent::run([read = std::move(read), cancelled] {
        return read(*cancelled);
    }).then(QCoreApplication::instance(), [completion](VocabularySourceResult result) {
        completion->complete(std::move(result));
    });
    const std::stop_callback onStop(stop, [cancelled] { *cancelled = true; });
    auto result = co_await completion->wait(stop);
    if (!result)
        co_return Cancellation {};
    co_return std::move(*result);
}

} // namespace Quillo
