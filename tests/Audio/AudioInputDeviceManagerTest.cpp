/*
 * Drives an AudioInputDeviceManager over a fake directory of audio sources, an in-memory
 * preference database and a clock moved by hand. A test edits the directory's sources or default,
 * has the manager look again through refresh() or an announced change, then compares the
 * selection, the two stored preference keys and the route changes gathered in `changes`. A stored
 * choice is resolved while the manager is being constructed, so whatever it should find at launch
 * must be in place before makeManager().
 */
#include "Audio/AudioInputDeviceManager.h"

#include "App/DictationPreferencesStore.h"
#include "Fakes/FakeAudioSourceDirectory.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "Fakes/ManualClock.h"
#include "Localization/L10n.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One channel and not a monitor, so the manager lists it as long as uid and name are usable.
// Sources that should be left out are mostly spelled out field by field instead.
AudioSource microphone(AudioDeviceID id, const QString &uid, const QString &name)
{
    return {id, uid, name, 1, false};
}

// Keeps the order of the list, so a comparison checks the sorting as well as the contents.
QStringList namesOf(const QList<AudioInputDevice> &devices)
{
    QStringList names;
    for (const AudioInputDevice &device : devices)
        names.append(device.name);
    return names;
}

class AudioInputDeviceManagerTest : public testing::Test
{
protected:
    // The positions matter as much as the ids: tests reach the USB microphone as available[1] and
    // take it out with takeAt(1).
    AudioInputDeviceManagerTest()
    {
        directory->available = {
            microphone(1, u"builtin"_s, u"Built-in Microphone"_s),
            microphone(2, u"usb-a"_s, u"USB Mic"_s),
            {3, u"speakers.monitor"_s, u"Monitor of Speakers"_s, 2, true},
        };
        directory->defaultID = 1;
    }

    std::unique_ptr<AudioInputDeviceManager> makeManager()
    {
        // The manager shares the fixture's directory, so a later edit to `directory` is what its
        // next refresh sees.
        auto manager = std::make_unique<AudioInputDeviceManager>(userDefaults, directory, clock);
        // The callback is set after construction, so a change reported from inside the constructor
        // would not reach `changes`. It captures the fixture, which outlives the managers because
        // they are locals of the test bodies.
        manager->setOnRouteChange(
            [this](const AudioInputRouteChange &change) { changes.push_back(change); });
        return manager;
    }

    // Writes to the database behind the manager's back, as an earlier run would have left it. Call
    // it before makeManager().
    void storeChoice(const QString &uid, const QString &name)
    {
        userDefaults.seed(PreferenceKey::selectedAudioInputDeviceUID.toString(), uid);
        userDefaults.seed(PreferenceKey::selectedAudioInputDeviceName.toString(), name);
    }

    bool hasStoredChoice() const
    {
        // True while either key remains, so expecting false demands that both are gone.
        return userDefaults.object(PreferenceKey::selectedAudioInputDeviceUID)
            || userDefaults.object(PreferenceKey::selectedAudioInputDeviceName);
    }

    InMemoryPreferenceDatabase userDefaults;
    std::shared_ptr<FakeAudioSourceDirectory> directory
        = std::make_shared<FakeAudioSourceDirectory>();
    ManualClock clock;
    std::vector<AudioInputRouteChange> changes;
};

// The expected order pins three rules: surrounding white space is trimmed from names, case is
// ignored, and digits compare as numbers, which puts 2 and 3 before 10. Six of the ten sources
// remain.
TEST_F(AudioInputDeviceManagerTest, ListsRecordingSourcesSortedLikeAFileBrowser)
{
    directory->available = {
        microphone(10, u"usb-10"_s, u"USB Mic 10"_s),
        microphone(11, u"usb-2"_s, u"USB Mic 2"_s),
        microphone(12, u"usb-3"_s, u"usb mic 3"_s),
        microphone(13, u"headset"_s, u"  Headset\n"_s),
        microphone(14, u"twin-b"_s, u"Twin"_s),
        microphone(15, u"twin-a"_s, u"Twin"_s),
        // Left out: a monitor, no channels, a blank name, no stable name.
        {20, u"sink.monitor"_s, u"Monitor of Sink"_s, 2, true},
        {21, u"silent"_s, u"Silent"_s, 0, false},
        microphone(22, u"blank"_s, u" \t\n "_s),
        microphone(23, QString(), u"Nameless"_s),
    };
    const auto manager = makeManager();
    EXPECT_EQ(namesOf(manager->devices()),
        QStringList(
            {u"Headset"_s, u"Twin"_s, u"Twin"_s, u"USB Mic 2"_s, u"usb mic 3"_s, u"USB Mic 10"_s}));
    // Equal names keep the server's order.
    EXPECT_EQ(manager->devices()[1].uid, u"twin-b"_s);
    EXPECT_EQ(manager->devices()[2].uid, u"twin-a"_s);
}

TEST_F(AudioInputDeviceManagerTest, ASelectionIsStoredUnderBothKeysAndNoneRemovesThem)
{
    const auto manager = makeManager();
    EXPECT_EQ(manager->selectedUID(), std::nullopt);

    // Only the uid is passed in; the name stored next to it comes from the listed device. It lets
    // a later removal be reported by name when the device is no longer there to ask.
    manager->select(u"usb-a"_s);
    EXPECT_EQ(manager->selectedUID(), u"usb-a"_s);
    EXPECT_EQ(userDefaults.string(PreferenceKey::selectedAudioInputDeviceUID), u"usb-a"_s);
    EXPECT_EQ(userDefaults.string(PreferenceKey::selectedAudioInputDeviceName), u"USB Mic"_s);
    EXPECT_EQ(manager->selectedDevice()->id, AudioDeviceID(2));

    // Unknown devices, monitors included, are ignored.
    manager->select(u"nowhere"_s);
    manager->select(u"speakers.monitor"_s);
    EXPECT_EQ(manager->selectedUID(), u"usb-a"_s);

    manager->select(std::nullopt);
    EXPECT_EQ(manager->selectedUID(), std::nullopt);
    EXPECT_FALSE(hasStoredChoice());
    EXPECT_TRUE(changes.empty()) << "the caller moves capture itself";
}

TEST_F(AudioInputDeviceManagerTest, UnpluggingTheChosenDeviceDropsTheChoiceForGood)
{
    const auto manager = makeManager();
    manager->select(u"usb-a"_s);

    const auto usb = directory->available.takeAt(1);
    directory->defaultID = 1;
    manager->refresh();
    ASSERT_EQ(changes.size(), 1u);
    // The change carries the name of the lost device and the id of the default that takes over.
    EXPECT_EQ(changes[0], AudioInputRouteChange::selectedDeviceRemoved(u"USB Mic"_s, 1));
    EXPECT_EQ(manager->selectedUID(), std::nullopt);
    EXPECT_FALSE(hasStoredChoice());

    // Plugged back in (under a new id): listed, but not chosen again.
    directory->available.append({7, usb.uid, usb.name, 1, false});
    // The uid matches the earlier choice, but both keys went with the removal, so nothing ties the
    // device to a choice any more.
    manager->refresh();
    EXPECT_EQ(manager->devices().size(), 2);
    EXPECT_EQ(manager->selectedUID(), std::nullopt);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(AudioInputDeviceManagerTest, DefaultChangesAreReportedOnlyWithoutAChoice)
{
    const auto manager = makeManager();
    directory->defaultID = 2;
    manager->refresh();
    // The second refresh finds the same default and must stay silent.
    manager->refresh();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], AudioInputRouteChange::systemDefaultChanged(2));

    directory->defaultID.reset();
    manager->refresh();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], AudioInputRouteChange::systemDefaultChanged(std::nullopt));

    // The last microphone unplugged: the server falls back to an output's monitor, which is no
    // default input.
    directory->defaultID = 2;
    manager->refresh();
    // Index 1 goes first so that index 0 still means the built-in microphone; the monitor is what
    // remains.
    directory->available.removeAt(1);
    directory->available.removeAt(0);
    directory->defaultID = 3;
    manager->refresh();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[3], AudioInputRouteChange::systemDefaultChanged(std::nullopt));
    EXPECT_EQ(manager->microphoneMenuTitle(), L10n::string(u"common.system_default"));
    directory->available.prepend(microphone(1, u"builtin"_s, u"Built-in Microphone"_s));
    directory->defaultID = 1;
    manager->refresh();

    // The default's return to 1 was the fifth change. With a device chosen, the move to 2 no
    // longer affects the input, so the count stays at five.
    manager->select(u"builtin"_s);
    directory->defaultID = 2;
    manager->refresh();
    EXPECT_EQ(changes.size(), 5u);
}

TEST_F(AudioInputDeviceManagerTest, TheChosenDeviceBackUnderANewIdIsReportedWithIt)
{
    const auto manager = makeManager();
    manager->select(u"usb-a"_s);
    // The uid identifies the device and the id is only its current handle: going from 2 to 9 keeps
    // the choice but has to be reported.
    directory->available[1].id = 9;
    manager->refresh();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], AudioInputRouteChange::selectedDeviceChanged(9));
    EXPECT_EQ(manager->selectedUID(), u"usb-a"_s);
}

TEST_F(AudioInputDeviceManagerTest, AChoiceMissingAtLaunchIsDroppedAndReportedWhenMonitoringStarts)
{
    storeChoice(u"gone"_s, u"Old Headset"_s);
    const auto manager = makeManager();
    EXPECT_EQ(manager->selectedUID(), std::nullopt);
    EXPECT_FALSE(hasStoredChoice());
    // The loss is found during construction, before a callback is set, so it is held back until
    // monitoring starts.
    EXPECT_TRUE(changes.empty());

    ASSERT_TRUE(manager->startMonitoring());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], AudioInputRouteChange::selectedDeviceRemoved(u"Old Headset"_s, 1));

    // Once only.
    manager->stopMonitoring();
    ASSERT_TRUE(manager->startMonitoring());
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(AudioInputDeviceManagerTest, AChoicePresentAtLaunchIsKept)
{
    storeChoice(u"usb-a"_s, u"USB Mic"_s);
    const auto manager = makeManager();
    EXPECT_EQ(manager->selectedUID(), u"usb-a"_s);
    ASSERT_TRUE(manager->startMonitoring());
    EXPECT_TRUE(changes.empty());
}

// No answer must not be read as an empty list. In an empty list the chosen device would be
// missing, and its choice would be dropped along with both keys.
TEST_F(AudioInputDeviceManagerTest, AServerThatDoesNotAnswerNeverCostsTheStoredChoice)
{
    storeChoice(u"usb-a"_s, u"USB Mic"_s);
    directory->answers = false;
    const auto manager = makeManager();
    EXPECT_EQ(manager->selectedUID(), u"usb-a"_s);

    manager->refresh();
    EXPECT_TRUE(hasStoredChoice());
    EXPECT_TRUE(changes.empty());

    // Once the server answers, the device is there and the choice holds.
    directory->answers = true;
    manager->refresh();
    EXPECT_EQ(manager->selectedUID(), u"usb-a"_s);
    EXPECT_EQ(manager->selectedDevice()->id, 2u);
    EXPECT_TRUE(hasStoredChoice());
}

TEST_F(AudioInputDeviceManagerTest, MonitoringStartsOnceAndAFailureLeavesItOff)
{
    const auto manager = makeManager();
    EXPECT_TRUE(manager->startMonitoring());
    // A repeated start succeeds without watching the directory a second time.
    EXPECT_TRUE(manager->startMonitoring());
    EXPECT_EQ(directory->startWatchingCount, 1);

    manager->stopMonitoring();
    EXPECT_FALSE(directory->isWatched());
    directory->watchingSucceeds = false;
    EXPECT_FALSE(manager->startMonitoring());
    EXPECT_FALSE(manager->isMonitoring());
}

// Notices come at 0, 60 and 120 ms, and each restarts the wait. The loop ends at 180 ms, when a
// wait counted from the first notice would already have run out. The refresh is due at 300 ms, 180
// ms after the last notice.
TEST_F(AudioInputDeviceManagerTest, ABurstOfNoticesGivesOneRefreshAfterTheLastOfThem)
{
    const auto manager = makeManager();
    ASSERT_TRUE(manager->startMonitoring());
    const int listedBefore = directory->listCount;
    directory->defaultID = 2;

    for (int notice = 0; notice < 3; ++notice) {
        ASSERT_TRUE(directory->announceChange());
        // Events are processed before the clock moves so that the wait counts from this notice,
        // and again afterwards so that a refresh that has come due can run.
        QCoreApplication::processEvents();
        clock.advance(60ms);
        QCoreApplication::processEvents();
    }
    // 60 ms after the last notice.
    clock.advance(119ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(directory->listCount, listedBefore);
    EXPECT_TRUE(changes.empty());

    clock.advance(1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(directory->listCount, listedBefore + 1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], AudioInputRouteChange::systemDefaultChanged(2));

    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(directory->listCount, listedBefore + 1);
}

TEST_F(AudioInputDeviceManagerTest, StoppingCancelsTheWaitingRefresh)
{
    const auto manager = makeManager();
    ASSERT_TRUE(manager->startMonitoring());
    const int listedBefore = directory->listCount;
    ASSERT_TRUE(directory->announceChange());
    QCoreApplication::processEvents();
    // The notice has been delivered but its 180 ms have not passed, so a refresh is waiting at
    // this point.
    manager->stopMonitoring();
    QCoreApplication::processEvents();
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(directory->listCount, listedBefore);
    EXPECT_FALSE(directory->announceChange());
}

// The effective device is the choice if there is one, else the default, and it has to be among the
// listed devices. The last case shows that a choice needs no default.
TEST_F(AudioInputDeviceManagerTest, UsableInputNeedsTheEffectiveDeviceListed)
{
    const struct
    {
        std::optional<AudioDeviceID> defaultID;
        std::optional<QString> choice;
        bool usable;
    } cases[] = {
        {1, std::nullopt, true},
        {std::nullopt, std::nullopt, false},
        // The default is the monitor of an output: nothing to dictate into.
        {3, std::nullopt, false},
        {std::nullopt, u"usb-a"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.defaultID.value_or(0));
        directory->defaultID = c.defaultID;
        const auto manager = makeManager();
        // The cases share one preference database, so the choice is set explicitly each time,
        // including to none.
        manager->select(c.choice);
        EXPECT_EQ(manager->hasUsableInput(), c.usable);
    }
}

TEST_F(AudioInputDeviceManagerTest, TheSystemDefaultEntryNamesTheDefaultDeviceWhenListed)
{
    const auto manager = makeManager();
    EXPECT_TRUE(manager->microphoneMenuTitle().contains(u"Built-in Microphone"_s));

    // Source 3 is a monitor and therefore not listed, which leaves the title without a device
    // name.
    directory->defaultID = 3;
    manager->refresh();
    EXPECT_EQ(manager->microphoneMenuTitle(), L10n::string(u"common.system_default"));
}

} // namespace
