#include "Backend/SharedTlsConfiguration.h"

#include "Backend/ConnectionTurns.h"
#include "Backend/NetworkAccess.h"

#include <QNetworkAccessManager>
#include <QThread>

#include <mutex>
#include <optional>
#include <utility>

namespace Quillo {

struct SharedTlsConfiguration::State
{
    ~State()
    {
        // The last copy may go on another thread than the manager's.
        if (manager && manager->thread() != QThread::currentThread()) {
            manager.release()->deleteLater();
            turns.release()->deleteLater();
        }
    }

    Make make;
    std::once_flag made;
    std::optional<QSslConfiguration> configuration;
    std::mutex managerMutex;
    std::unique_ptr<QNetworkAccessManager> manager;
    std::unique_ptr<ConnectionTurns> turns;
};

SharedTlsConfiguration::SharedTlsConfiguration()
    : SharedTlsConfiguration(Make(&QSslConfiguration::defaultConfiguration))
{ }

SharedTlsConfiguration::SharedTlsConfiguration(QSslConfiguration fixed)
    : SharedTlsConfiguration([fixed = std::move(fixed)] { return fixed; })
{ }

SharedTlsConfiguration::SharedTlsConfiguration(Make make) : state(std::make_shared<State>())
{
    state->make = std::move(make);
}

QSslConfiguration SharedTlsConfiguration::value() const
{
    std::call_once(state->made, [this] {
        state->configuration = state->make();
        state->make = nullptr;
    });
    return *state->configuration;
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
    if (state->manager)
        return;
    state->manager = std::move(manager);
    state->turns = std::make_unique<ConnectionTurns>();
}

} // namespace Quillo
