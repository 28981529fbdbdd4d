#pragma once

#include "Platform/AudioSourceDirectory.h"
#include "Platform/Linux/PulseAudioConnection.h"

#include <QObject>

#include <memory>

#include <pulse/subscribe.h>

namespace Quillo {

// The sources of a PulseAudio server, and its notices about them through the subscription
// interface: sources appearing or disappearing, and server changes (the default source). A
// requested listing runs whole on libpulse's thread (the list and the default source, asked
// together); only its outcome comes back to the asking thread.
class PulseAudioSourceDirectory final
    : public QObject
    , public AudioSourceDirectory
{
    Q_OBJECT

public:
    explicit PulseAudioSourceDirectory(std::shared_ptr<PulseAudioConnection> connection);
    ~PulseAudioSourceDirectory() override;

    std::optional<QList<AudioSource>> sources() override;
    std::optional<AudioDeviceID> defaultSourceID() override;
    QCoro::Task<std::optional<AudioSourceListing>> requestListing() override;
    // Also after the server comes back (it is looked for every second while away): the
    // subscription is renewed and a change announced.
    bool startWatching(std::function<void()> onChange) override;
    void stopWatching() override;

private:
    void connectionChanged(PulseAudioConnection::State state);
    bool subscribe();
    static void subscriptionEvent(
        pa_context *context, pa_subscription_event_type_t event, uint32_t index, void *self);
    void announceChange();

    std::function<void()> onChange;
    // Read on libpulse's thread with the loop locked; changed on this object's thread likewise.
    bool watching = false;
    // Bumped by every start and stop, so that a notice queued before them is dropped.
    quint64 watchGeneration = 0;
    const std::shared_ptr<PulseAudioConnection> connection;
    // Last: its handler uses the members above, and it ends before they go.
    const PulseAudioConnection::StateWatch watch;
};

} // namespace Quillo
