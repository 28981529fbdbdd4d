#pragma once

#include "Platform/Linux/PulseAudioConnection.h"
#include "Platform/MicrophoneAccess.h"
#include "Support/Clock.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <stop_token>

namespace Quillo {

// The microphone on a desktop without per-application permissions: granted while a PulseAudio
// server (PulseAudio itself or PipeWire's) accepts a connection, denied while none does. The
// program's sound-server connection is kept open; its state changes keep the answer current, so
// answering costs nothing. While the answer is "denied", each question also starts a fresh
// connection attempt in the background (never a server of its own), so a server that comes up
// later is noticed at the next question.
class PulseAudioMicrophoneAccess final
    : public QObject
    , public MicrophoneAccess
{
    Q_OBJECT

public:
    explicit PulseAudioMicrophoneAccess(
        std::shared_ptr<PulseAudioConnection> connection, Clock &clock = SystemClock::shared());
    ~PulseAudioMicrophoneAccess() override;

    MicrophoneAuthorization authorization() const override;
    // Nobody is asked on this desktop: waits (at most a few seconds) for a fresh look for the
    // server and tells whether it answered.
    QCoro::Task<bool> requestAccess() override;

Q_SIGNALS:
    // On this object's thread, whenever a connection attempt has ended or the connection was lost.
    void connectionSettled();

private:
    void settle(PulseAudioConnection::State connectionState);

    Clock &clock;
    std::atomic<MicrophoneAuthorization> state = MicrophoneAuthorization::notDetermined;
    std::stop_source lifetime;
    const std::shared_ptr<PulseAudioConnection> connection;
    // Last: its handler uses the members above, and it ends before they go.
    const PulseAudioConnection::StateWatch watch;
};

} // namespace Quillo
