#include "Platform/Linux/PulseAudioMicrophoneAccess.h"

#include "Support/SignalWait.h"

#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/thread-mainloop.h>

#include <chrono>

using namespace std::chrono_literals;

namespace Quillo {
namespace {

// A local server answers within milliseconds; this only ends the wait for a hung one.
constexpr auto requestTimeout = 5s;

} // namespace

PulseAudioMicrophoneAccess::PulseAudioMicrophoneAccess(Clock &clock, const QByteArray &server)
    : clock(clock), server(server), mainloop(pa_threaded_mainloop_new())
{
    pa_threaded_mainloop_start(mainloop);
    startAttempt();
}

PulseAudioMicrophoneAccess::~PulseAudioMicrophoneAccess()
{
    lifetime.request_stop();
    pa_threaded_mainloop_lock(mainloop);
    shuttingDown = true;
    dropContext();
    pa_threaded_mainloop_unlock(mainloop);
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
}

MicrophoneAuthorization PulseAudioMicrophoneAccess::authorization() const
{
    const MicrophoneAuthorization current = state.load();
    if (current == MicrophoneAuthorization::denied)
        startAttempt();
    return current;
}

QCoro::Task<bool> PulseAudioMicrophoneAccess::requestAccess()
{
    if (state.load() == MicrophoneAuthorization::authorized)
        co_return true;
    const std::stop_token token = lifetime.get_token();
    startAttempt();
    if (attemptInFlight.load()) {
        co_await waitForSignal(
            this, &PulseAudioMicrophoneAccess::connectionSettled, requestTimeout, clock, token);
        if (token.stop_requested())
            co_return false;
    }
    co_return state.load() == MicrophoneAuthorization::authorized;
}

// The connection is made on libpulse's thread: making a context reads the client configuration
// and the cookie, which the asking thread should not wait for.
void PulseAudioMicrophoneAccess::startAttempt() const
{
    if (attemptInFlight.exchange(true))
        return;
    pa_threaded_mainloop_lock(mainloop);
    // Asking is a const question; the attempt it starts changes only the background state.
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(mainloop), &connectNow,
        const_cast<PulseAudioMicrophoneAccess *>(this));
    pa_threaded_mainloop_unlock(mainloop);
}

void PulseAudioMicrophoneAccess::connectNow(pa_mainloop_api *api, void *self)
{
    auto *access = static_cast<PulseAudioMicrophoneAccess *>(self);
    if (access->shuttingDown)
        return;
    access->dropContext();
    access->context = pa_context_new(api, "Quillo");
    if (!access->context) {
        access->settle(MicrophoneAuthorization::denied);
        return;
    }
    pa_context_set_state_callback(access->context, &contextStateChanged, self);
    const char *serverName = access->server.isEmpty() ? nullptr : access->server.constData();
    if (pa_context_connect(access->context, serverName, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        access->settle(MicrophoneAuthorization::denied);
}

void PulseAudioMicrophoneAccess::contextStateChanged(pa_context *context, void *self)
{
    auto *access = static_cast<PulseAudioMicrophoneAccess *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        access->settle(MicrophoneAuthorization::authorized);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        access->settle(MicrophoneAuthorization::denied);
        break;
    default:
        break;
    }
}

void PulseAudioMicrophoneAccess::settle(MicrophoneAuthorization authorization)
{
    state = authorization;
    attemptInFlight = false;
    // Queued to this object: the destructor stops libpulse's thread before the object goes,
    // and the object's pending events go with it.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT connectionSettled(); }, Qt::QueuedConnection);
}

void PulseAudioMicrophoneAccess::dropContext()
{
    if (!context)
        return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

} // namespace Quillo
