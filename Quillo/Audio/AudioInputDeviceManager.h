#pragma once

#include "Audio/AudioInputDeviceManaging.h"
#include "Platform/AudioSourceDirectory.h"
#include "Platform/PreferenceDatabase.h"
#include "Support/Clock.h"
#include "Support/TaskHandle.h"

#include <chrono>
#include <memory>

namespace Quillo {

// The user's microphone choice, kept by the device manager alone.
namespace PreferenceKey {
inline constexpr QStringView selectedAudioInputDeviceUID = u"selectedAudioInputDeviceUID";
inline constexpr QStringView selectedAudioInputDeviceName = u"selectedAudioInputDeviceName";
} // namespace PreferenceKey

// The microphones the user can choose from (the sound server's sources that record, without the
// monitors of outputs), the user's choice, and the route changes that follow from devices coming
// and going or the default input changing. Device ids are the server's source indexes (new at
// every reconnection); UIDs are source names (stable).
class AudioInputDeviceManager final : public AudioInputDeviceManaging
{
    Q_OBJECT

public:
    // A device being plugged in changes the list and often the default: the notices of one such
    // change are taken together, and the list is read once, this long after the last of them.
    static constexpr std::chrono::milliseconds refreshDelay {180};

    // Reads the list and the stored choice; a stored choice whose device is missing is dropped
    // now and reported once monitoring starts.
    AudioInputDeviceManager(PreferenceDatabase &userDefaults,
        std::shared_ptr<AudioSourceDirectory> directory, Clock &clock = SystemClock::shared(),
        QObject *parent = nullptr);
    ~AudioInputDeviceManager() override;

    QList<AudioInputDevice> devices() const override { return listed; }
    std::optional<QString> selectedUID() const override { return selected; }

    bool startMonitoring() override;
    void stopMonitoring() override;
    void refresh() override;
    QCoro::Task<> requestRefresh() override;
    void select(const std::optional<QString> &uid) override;
    std::optional<AudioInputDevice> selectedDevice() const override;
    bool hasUsableInput() const override;
    QString microphoneMenuTitle() const override;

    // The sources that qualify as microphones, in the server's order.
    // None when the sound server does not answer.
    std::optional<QList<AudioInputDevice>> listInputDevices() const;
    std::optional<AudioDeviceID> defaultInputDeviceID() const;
    bool isMonitoring() const { return monitoring; }

private:
    // What a refresh does with the server's answers.
    void applyRefresh(
        const QList<AudioSource> &sources, std::optional<AudioDeviceID> defaultDeviceID);
    void scheduleRefresh();
    void reportRemovalAtLaunch();
    void publishDevices(QList<AudioInputDevice> devices);
    void setSelectedUID(std::optional<QString> uid);
    void forgetStoredChoice();
    void updateLastDeviceIDs();
    void rememberDeviceIDs(std::optional<AudioDeviceID> defaultDeviceID);
    std::optional<AudioDeviceID> effectiveDeviceID() const;

    PreferenceDatabase &userDefaults;
    const std::shared_ptr<AudioSourceDirectory> directory;
    Clock &clock;
    QList<AudioInputDevice> listed;
    std::optional<QString> selected;
    std::optional<AudioDeviceID> lastDefaultDeviceID;
    std::optional<AudioDeviceID> lastEffectiveDeviceID;
    std::optional<QString> pendingRemovedDeviceName;
    bool shouldReportPendingRemoval = false;
    bool monitoring = false;
    TaskHandle refreshTask;
};

} // namespace Quillo
