#pragma once

#include "Support/Clock.h"
#include "Support/DelayedAction.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

class AudioInputDeviceManaging;
class DictationAudioCapturing;

// The two transient notices of the voice bar, each shown for 4 s: what went wrong with an audio
// device, and which microphone the listening session records from. A device notice replaces the
// microphone notice and keeps the voice bar up while it shows. Main thread only.
class AudioNotices final : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // The session is listening; the microphone notice belongs to it.
        std::function<bool()> isListening;
        // The session is idle; only then does an expiring device notice take the voice bar away.
        std::function<bool()> isIdle;
    };

    AudioNotices(std::shared_ptr<DictationAudioCapturing> audioCapture,
        std::shared_ptr<AudioInputDeviceManaging> inputDevices, Hooks hooks, Clock &clock,
        QObject *parent = nullptr);

    const std::optional<QString> &audioDeviceNotice() const { return m_audioDeviceNotice; }
    const std::optional<QString> &microphoneSourceNotice() const
    {
        return m_microphoneSourceNotice;
    }
    // The device's name as the microphone-source notice shows it.
    const QString &microphoneSourceDeviceName() const { return m_microphoneSourceDeviceName; }

    // Shows `text` in the voice bar (bringing it up); replaces an earlier notice.
    void showAudioDeviceNotice(const QString &text);
    void clearAudioDeviceNotice();
    // Names the microphone of the listening session, once per launch for a chosen device and
    // again for the system default whenever the default device changes.
    void showMicrophoneSourceNotice();
    void clearMicrophoneSourceNotice();
    // Clears both and forgets which microphone was named.
    void reset();

Q_SIGNALS:
    void audioDeviceNoticeChanged();
    void microphoneSourceNoticeChanged();
    // A device notice brings the voice bar up, and takes it away when it expires while idle.
    void voiceBarVisibilityRequested(bool visible);

private:
    void setAudioDeviceNotice(std::optional<QString> text);

    std::shared_ptr<DictationAudioCapturing> audioCapture;
    std::shared_ptr<AudioInputDeviceManaging> inputDevices;
    Hooks hooks;
    std::optional<QString> m_audioDeviceNotice;
    std::optional<QString> m_microphoneSourceNotice;
    QString m_microphoneSourceDeviceName;
    DelayedAction audioDeviceExpiry;
    DelayedAction microphoneSourceExpiry;
    bool hasConfirmedMicrophone = false;
    std::optional<QString> lastMicrophoneIdentity;
};

} // namespace Quillo
