#include "Platform/Linux/PulseAudioMicrophoneAccess.h"

#include "Support/SignalWait.h"

#include <chrono>

using namespace std::chrono_literals;

namespace Quillo {
namespace {

// A local server answers within milliseconds; this only ends the wait for a hung one.
constexpr auto requestTimeout = 5s;

} // namespace

PulseAudioMicrophoneAccess::PulseAudioMicrophoneAccess(
    std::shared_ptr<PulseAudioConnection> connection, Clock &clock)
    : clock(clock)
    , connection(std::move(connection))
    , watch(*this->connection,
          [this](PulseAudioConnection::State connectionState) { settle(connectionState); })
{ }

PulseAudioMicrophoneAccess::~PulseAudioMicrophoneAccess()
{
    lifetime.request_stop();
}

MicrophoneAuthorization PulseAudioMicrophoneAccess::authorization() const
{
    const MicrophoneAuthorization current = state.load();
    if (current == MicrophoneAuthorization::denied)
        connection->reconnect();
    return current;
}

QCoro::Task<bool> PulseAudioMicrophoneAccess::requestAccess()
{
    if (state.load() == MicrophoneAuthorization::authorized)
        co_return true;
    const std::stop_token token = lifetime.get_token();
    connection->reconnect();
    if (connection->state() == PulseAudioConnection::State::connecting) {
        co_await waitForSignal(
            this, &PulseAudioMicrophoneAccess::connectionSettled, requestTimeout, clock, token);
        if (token.stop_requested())
            co_return false;
    }
    co_return state.load() == MicrophoneAuthorization::authorized;
}

void PulseAudioMicrophoneAccess::settle(PulseAudioConnection::State connectionState)
{
    state = connectionState == PulseAudioConnection::State::ready
        ? MicrophoneAuthorization::authorized
        : MicrophoneAuthorization::denied;
    // Queued to this object: the destructor ends the watch before the object goes, and the
    // object's pending events go with it.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT connectionSettled(); }, Qt::QueuedConnection);
}

} // namespace Quillo
