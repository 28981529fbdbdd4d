#include "Backend/SharedTlsConfiguration.h"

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
        if (manager && manager->thread() != QThread::currentThread())
            manager.release()->deleteLater();
    }

    Make make;
    std::once_flag made;
    std::optional<QSslConfiguration> configuration;
    std::mutex managerMutex;
    std::unique_ptr<QNetworkAccessManager> manager;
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

QNetworkAccessManager *SharedTlsConfiguration::keptAliveManager() const
{
    const std::lock_guard lock(state->managerMutex);
    if (!state->manager)
        state->manager = makeNetworkAccessManager();
    return state->manager->thread() == QThread::currentThread() ? state->manager.get() : nullptr;
}

} // namespace Quillo
