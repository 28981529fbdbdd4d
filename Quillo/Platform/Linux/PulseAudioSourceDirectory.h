#pragma once

#include "Platform/AudioSourceDirectory.h"
#include "Platform/Linux/PulseAudioConnection.h"

#include <QObject>

#include <memory>
#include <vector>

#include <pulse/subscribe.h>

namespace Quillo {

// The sources of a PulseAudio server, and its notices about them through the subscription
// interface: sources appearing, disappearing or changing, and server changes (the default
// source). A requested listing runs whole on libpulse's thread (the list and the default source,
// asked together); only its outcome comes back to the asking thread.
//
// While watching, the directory keeps its own copy of the listing, read again on libpulse's
// thread after every notice. A requested listing then costs the server one short question: its
// answer comes after every notice the server sent before it, so when no notice has come since
// the copy was read, the copy is what the server has; otherwise the listing waits for the re-read
// under way.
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
    // A requested listing that the copy answers once the server has confirmed it.
    struct WaitingListing
    {
        std::shared_ptr<PulseAudioConnection::Answer> answer;
        std::shared_ptr<AudioSourceListing> listing;
        // The server's answer to the short question has come.
        bool confirmed = false;
    };

    // Takes the loop's lock. False when the copy cannot answer (not watching, no connection).
    bool answerFromCopy(const std::shared_ptr<PulseAudioConnection::Answer> &answer,
        const std::shared_ptr<AudioSourceListing> &listing);
    void confirmed(PulseAudioConnection::Answer *answer);
    void copyOutdated();
    bool rereading() const;
    void startReread();
    void rereadEnded(AudioSourceListing listing);
    void answerConfirmedListings();
    void abandonCopy();
    void connectionChanged(PulseAudioConnection::State state);
    bool subscribe();
    static void subscriptionEvent(
        pa_context *context, pa_subscription_event_type_t event, uint32_t index, void *self);
    void announceChange();

    std::function<void()> onChange;
    // Read on libpulse's thread with the loop locked; changed on this object's thread likewise.
    bool watching = false;
    // While watching, touched only with the loop locked: the listing as last read, whether no
    // notice has come since, the re-read under way and whether a notice came during it.
    AudioSourceListing copy;
    bool copyIsCurrent = false;
    std::shared_ptr<PulseAudioConnection::Answer> reread;
    bool rereadAgain = false;
    std::vector<WaitingListing> waiting;
    // Bumped by every start and stop, so that a notice queued before them is dropped.
    quint64 watchGeneration = 0;
    const std::shared_ptr<PulseAudioConnection> connection;
    // Last: its handler uses the members above, and it ends before they go.
    const PulseAudioConnection::StateWatch watch;
};

} // namespace Quillo
