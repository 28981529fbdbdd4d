/*
 * Tests the input device manager against real PulseAudio servers, with null sources standing in
 * for microphones that are plugged in and out. A change on the server reaches the manager as a
 * notice, which sets a debounce alarm on a manual clock; when that passes, the devices are listed
 * again and a route change is reported if the chosen one is gone. An explicit requestRefresh()
 * skips that path and must give a current listing by itself.
 */
#include "Audio/AudioInputDeviceManager.h"
#include "Platform/Linux/PulseAudioSourceDirectory.h"

#include "App/DictationPreferencesStore.h"
#include "Fakes/EventLoop.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "Fakes/ManualClock.h"
#include "Fakes/PrivateSoundServer.h"
#include "Fakes/PulseAudioTestModule.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Given to the server as the source's name, and found again as the device's uid.
const QString usbMicrophone = u"quillo_test_usb_mic"_s;

// Returns a copy, so the result stays valid when a refresh replaces the manager's list.
std::optional<AudioInputDevice> listed(const AudioInputDeviceManager &manager, const QString &uid)
{
    for (const AudioInputDevice &device : manager.devices()) {
        if (device.uid == uid)
            return device;
    }
    return std::nullopt;
}

class AudioInputDeviceManagerDesktopTest : public testing::Test
{
protected:
    // Lets the server's notice arrive, then lets the debounce pass.
    bool settleAfterNotice()
    {
        // A pending alarm is the sign that the notice has arrived. The clock stands still until
        // then, so advancing it earlier would leave the debounce waiting; false means no notice
        // came in time.
        if (!processEventsUntil([&] { return clock.pendingAlarms() > 0; }))
            return false;
        clock.advance(AudioInputDeviceManager::refreshDelay);
        QCoreApplication::processEvents();
        return true;
    }

    InMemoryPreferenceDatabase userDefaults;
    ManualClock clock;
    std::vector<AudioInputRouteChange> changes;
};

TEST_F(AudioInputDeviceManagerDesktopTest, ListsTheSessionMicrophoneWithoutMonitors)
{
    AudioInputDeviceManager manager(userDefaults,
        std::make_shared<PulseAudioSourceDirectory>(std::make_shared<PulseAudioConnection>()),
        clock);
    const auto microphone = listed(manager, u"test_mic"_s);
    ASSERT_TRUE(microphone);
    EXPECT_EQ(microphone->name, u"TestMic"_s);
    // PulseAudio offers the output of each sink as a monitor source. It can be recorded from but
    // is no microphone, so it must not be listed.
    EXPECT_FALSE(listed(manager, u"test_sink.monitor"_s));
    EXPECT_EQ(manager.defaultInputDeviceID(), microphone->id);
    EXPECT_TRUE(manager.hasUsableInput());
    EXPECT_TRUE(manager.microphoneMenuTitle().contains(u"TestMic"_s));
}

TEST_F(AudioInputDeviceManagerDesktopTest,
    UnpluggingTheChosenMicrophoneDropsItAndPluggingItBackDoesNotChooseIt)
{
    PulseAudioTestModule usb(
        u"module-null-source"_s, {u"source_name="_s + usbMicrophone, u"description=UsbMic"_s});
    ASSERT_TRUE(usb.isLoaded());

    AudioInputDeviceManager manager(userDefaults,
        std::make_shared<PulseAudioSourceDirectory>(std::make_shared<PulseAudioConnection>()),
        clock);
    manager.setOnRouteChange(
        [this](const AudioInputRouteChange &change) { changes.push_back(change); });
    ASSERT_TRUE(manager.startMonitoring());
    manager.select(usbMicrophone);
    ASSERT_EQ(manager.selectedUID(), usbMicrophone);
    EXPECT_TRUE(userDefaults.object(PreferenceKey::selectedAudioInputDeviceUID));
    // Read before the unplugging, since the route change is expected to name this device as the
    // one to fall back on.
    const auto defaultID = manager.defaultInputDeviceID();

    usb.unload();
    ASSERT_TRUE(settleAfterNotice());
    // The new listing is asked of the server and answered later, so the change may come some time
    // after the debounce has passed.
    ASSERT_TRUE(processEventsUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(changes[0], AudioInputRouteChange::selectedDeviceRemoved(u"UsbMic"_s, defaultID));
    EXPECT_EQ(manager.selectedUID(), std::nullopt);
    EXPECT_FALSE(userDefaults.object(PreferenceKey::selectedAudioInputDeviceUID));
    EXPECT_FALSE(userDefaults.object(PreferenceKey::selectedAudioInputDeviceName));

    ASSERT_TRUE(usb.load());
    ASSERT_TRUE(settleAfterNotice());
    ASSERT_TRUE(processEventsUntil([&] { return listed(manager, usbMicrophone).has_value(); }));
    // Losing the device cleared the stored choice as well, so nothing is left to match the
    // returning one, and no second change is reported.
    EXPECT_EQ(manager.selectedUID(), std::nullopt);
    EXPECT_EQ(changes.size(), 1u);
    manager.stopMonitoring();
}

// The check a shortcut press makes: a listing and the usable input. The only microphone unplugged
// just before it leaves none, although the directory keeps a copy of the listing and libpulse's
// thread has not even read the server's notice when the press asks.
TEST_F(AudioInputDeviceManagerDesktopTest, AMicrophoneUnpluggedJustBeforeAPressLeavesNoUsableInput)
{
    // A server of its own, because the session's has another microphone that would remain usable.
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const QString module
        = server
              .pactl({u"load-module"_s, u"module-null-source"_s, u"source_name="_s + usbMicrophone})
              .trimmed();
    // pactl prints the index of the loaded module, which is needed to unload it; empty output
    // means loading failed.
    ASSERT_FALSE(module.isEmpty());
    const auto connection = std::make_shared<PulseAudioConnection>(server.address());
    AudioInputDeviceManager manager(
        userDefaults, std::make_shared<PulseAudioSourceDirectory>(connection), clock);
    ASSERT_TRUE(manager.startMonitoring());
    runTask(manager.requestRefresh());
    ASSERT_TRUE(manager.hasUsableInput());

    // Optional so that the task can begin inside the locked block and be awaited outside it.
    std::optional<RunningTask<void>> press;
    {
        // Holding the connection's lock keeps libpulse's thread from reading the notice. pactl
        // uses a connection of its own, so the unloading still goes through. The lock must be
        // released before the wait, as the answer to the refresh needs that thread.
        const PulseAudioConnection::Lock held(*connection);
        server.pactl({u"unload-module"_s, module});
        press.emplace(manager.requestRefresh());
    }
    press->wait();
    EXPECT_FALSE(manager.hasUsableInput());
    EXPECT_FALSE(listed(manager, usbMicrophone));
    manager.stopMonitoring();
}

} // namespace
