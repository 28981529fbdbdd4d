/*
 * Shows the voice bar's short notices and takes them away again after a fixed time. Each notice
 * has its own text and expiry timer, and clearing one cancels its timer along with the text. The
 * hooks tell whether a session is listening or idle, which decides if the microphone may be named
 * and if the voice bar may be hidden.
 */
#include "App/AudioNotices.h"

#include "Audio/AudioInputDeviceManaging.h"
#include "Audio/DictationAudioCapturing.h"
#include "Localization/L10n.h"
#include "Support/Publish.h"

#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

namespace {

constexpr std::chrono::nanoseconds noticeDuration = 4s;

} // namespace

// Both hooks must be set: they are called without a check, and an empty std::function throws.
AudioNotices::AudioNotices(std::shared_ptr<DictationAudioCapturing> audioCapture,
    std::shared_ptr<AudioInputDeviceManaging> inputDevices, Hooks hooks, Clock &clock,
    QObject *parent)
    : QObject(parent)
    , audioCapture(std::move(audioCapture))
    , inputDevices(std::move(inputDevices))
    , hooks(std::move(hooks))
    , audioDeviceExpiry(clock)
    , microphoneSourceExpiry(clock)
{ }

// Changes the text only; the timer is left to the callers.
void AudioNotices::setAudioDeviceNotice(std::optional<QString> text)
{
    publish(*this, m_audioDeviceNotice, std::move(text), &AudioNotices::audioDeviceNoticeChanged);
}

void AudioNotices::showAudioDeviceNotice(const QString &text)
{
    clearMicrophoneSourceNotice();
    setAudioDeviceNotice(text);
    Q_EMIT voiceBarVisibilityRequested(true);
    audioDeviceExpiry.schedule(noticeDuration, [this] {
        setAudioDeviceNotice(std::nullopt);
        // During a session the voice bar belongs to the session.
        if (hooks.isIdle())
            Q_EMIT voiceBarVisibilityRequested(false);
    });
}

// Does not ask for the voice bar to be hidden; only expiry does that.
void AudioNotices::clearAudioDeviceNotice()
{
    audioDeviceExpiry.cancel();
    setAudioDeviceNotice(std::nullopt);
}

void AudioNotices::showMicrophoneSourceNotice()
{
    if (!hooks.isListening() || !audioCapture->isRunning())
        return;

    // The identity is "uid:" plus the uid for a listed device, or "id:42" when device 42 is not in
    // the list. The prefixes keep the two kinds from being mistaken for each other. Without a
    // current device it stays empty.
    const auto deviceID = audioCapture->currentInputDeviceID();
    std::optional<QString> identity;
    std::optional<QString> name;
    if (deviceID) {
        identity = u"id:"_s + QString::number(*deviceID);
        for (const auto &device : inputDevices->devices()) {
            if (device.id == *deviceID) {
                identity = u"uid:"_s + device.uid;
                name = device.name;
                break;
            }
        }
    }

    const auto selectedUID = inputDevices->selectedUID();
    // With the system default the notice returns whenever the default device changes; a
    // chosen device is named once per launch.
    const bool due
        = !hasConfirmedMicrophone || (!selectedUID && identity != lastMicrophoneIdentity);
    // Recorded even when nothing is shown, so a notice held back by a device notice is not made up
    // for later. With the system default, the identities A, A, B are due, not due, due; with a
    // chosen device only the first is.
    hasConfirmedMicrophone = true;
    lastMicrophoneIdentity = identity;
    if (!due || m_audioDeviceNotice)
        return;

    QString displayName = name ? name->trimmed() : QString();
    if (displayName.isEmpty())
        displayName = L10n::string(u"audio.source.unknown");

    const auto key = selectedUID ? u"audio.source.fixed" : u"audio.source.automatic";
    // Set before the signal goes out, so that a handler reads the name that belongs to the new
    // notice.
    m_microphoneSourceDeviceName = displayName;
    publish(*this, m_microphoneSourceNotice, std::optional(L10n::format(key, {displayName})),
        &AudioNotices::microphoneSourceNoticeChanged);
    microphoneSourceExpiry.schedule(noticeDuration, [this] { clearMicrophoneSourceNotice(); });
}

void AudioNotices::clearMicrophoneSourceNotice()
{
    microphoneSourceExpiry.cancel();
    publish(*this, m_microphoneSourceNotice, std::nullopt,
        &AudioNotices::microphoneSourceNoticeChanged);
}

// After this the next listening session names its microphone again, even a chosen one.
void AudioNotices::reset()
{
    clearMicrophoneSourceNotice();
    clearAudioDeviceNotice();
    hasConfirmedMicrophone = false;
    lastMicrophoneIdentity.reset();
}

} // namespace Quillo
