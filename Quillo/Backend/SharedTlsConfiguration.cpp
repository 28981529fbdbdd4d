#include "Backend/SharedTlsConfiguration.h"

#include "Backend/ConnectionTurns.h"
#include "Backend/NetworkAccess.h"
#include "Support/SharedCompletion.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Quillo {

struct SharedTlsConfiguration::State
{
    ~State()
    {
        // The maker refers to this state; nothing waits for it any more, and it ends by itself.
        if (maker.joinable())
            maker.join();
        // The last copy may go on another thread than the manager's.
        if (manager && manager->thread() != QThread::currentThread()) {
            manager.release()->deleteLater();
            turns.release()->deleteLater();
        }
    }

    // Guards `make`, `configuration`, `waiters` and `maker`.
    std::mutex mutex;
    Make make;
    std::optional<QSslConfiguration> configuration;
    std::vector<Waiter *> waiters;
    std::thread maker;

    std::mutex managerMutex;
    std::unique_ptr<QNetworkAccessManager> manager;
    std::unique_ptr<ConnectionTurns> turns;
};

// One wait for the settings, on the waiting thread: the maker tells it through its receiver, which
// lives on that thread, so the waiting coroutine resumes there.
struct SharedTlsConfiguration::Waiter
{
    explicit Waiter(State &state) : state(state) { }
    ~Waiter()
    {
        // Once off the list, the maker no longer calls the receiver; a call it has already posted
        // goes with the receiver.
        const std::lock_guard lock(state.mutex);
        std::erase(state.waiters, this);
    }

    State &state;
    const std::shared_ptr<SharedCompletion<bool>> completion
        = std::make_shared<SharedCompletion<bool>>();
    QObject receiver;
};

SharedTlsConfiguration::SharedTlsConfiguration()
    : SharedTlsConfiguration(Make(&QSslConfiguration::defaultConfiguration))
{ }

SharedTlsConfiguration::SharedTlsConfiguration(QSslConfiguration fixed)
    : state(std::make_shared<State>())
{
    state->configuration = std::move(fixed);
}

SharedTlsConfiguration::SharedTlsConfiguration(Make make) : state(std::make_shared<State>())
{
    state->make = std::move(make);
}

// With `state.mutex` held.
void SharedTlsConfiguration::startMaking(State &state)
{
    if (state.configuration || state.maker.joinable())
        return;
    state.maker = std::thread([&state, make = std::exchange(state.make, nullptr)] {
        QSslConfiguration made = make();
        const std::lock_guard lock(state.mutex);
        state.configuration = std::move(made);
        for (Waiter *waiter : std::exchange(state.waiters, {})) {
            QMetaObject::invokeMethod(
                &waiter->receiver,
                [completion = waiter->completion] { completion->complete(true); },
                Qt::QueuedConnection);
        }
    });
}

void SharedTlsConfiguration::prepare() const
{
    const std::lock_guard lock(state->mutex);
    startMaking(*state);
}

std::optional<QSslConfiguration> SharedTlsConfiguration::ready() const
{
    const std::lock_guard lock(state->mutex);
    return state->configuration;
}

QCoro::Task<std::optional<QSslConfiguration>> SharedTlsConfiguration::value(
    std::stop_token token) const
{
    // Held by the wait, even when every copy goes meanwhile.
    const std::shared_ptr<State> shared = state;
    Waiter waiter(*shared);
    {
        const std::lock_guard lock(shared->mutex);
        if (shared->configuration)
            co_return shared->configuration;
        shared->waiters.push_back(&waiter);
        startMaking(*shared);
    }
    co_await waiter.completion->wait(token);
    const std::lock_guard lock(shared->mutex);
    if (token.stop_requested())
        co_return std::nullopt;
    // The maker has told its waiters, its last step: its stack goes back now rather than with
    // the settings.
    if (shared->maker.joinable())
        shared->maker.join();
    co_return shared->configuration;
}

std::optional<SharedTlsConfiguration::KeptAlive> SharedTlsConfiguration::keptAlive() const
{
    const std::lock_guard lock(state->managerMutex);
    if (!state->manager) {
        state->manager = makeNetworkAccessManager();
        state->turns = std::make_unique<ConnectionTurns>();
    }
    if (state->manager->thread() != QThread::currentThread())
        return std::nullopt;
    return KeptAlive {*state->manager, *state->turns};
}

void SharedTlsConfiguration::adoptAsKeptAlive(std::unique_ptr<QNetworkAccessManager> manager) const
{
    const std::lock_guard lock(state->managerMutex);
    if (state->manager) {
        retireNetworkAccessManager(std::move(manager));
        return;
    }
    state->manager = std::move(manager);
    state->turns = std::make_unique<ConnectionTurns>();
}

} // namespace Quillo
