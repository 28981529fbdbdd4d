#include "Backend/SharedTlsConfiguration.h"

#include <mutex>
#include <optional>
#include <utility>

namespace Quillo {

struct SharedTlsConfiguration::State
{
    Make make;
    std::once_flag made;
    std::optional<QSslConfiguration> configuration;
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

} // namespace Quillo
