/*
 * Runs a real `HotKeyMonitor` with its XInput tap against an X server, while a second connection
 * owned by the test types keys through XTest. The monitor's signals are turned into strings in
 * `received`, and the tests run the event loop until that list equals the expected one. Where it
 * matters which keys get past the monitor, a focused text field records the presses it sees.
 * Shortcuts are set before the monitor is enabled, and the field is shown and probed before that
 * too.
 */
#include "Dictation/HotKeys/HotKeyMonitor.h"
#include "Platform/Linux/XInputKeyboardTap.h"

#include "Fakes/CapturingLogSink.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"
#include "Fakes/WindowActivation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// Last: Xlib's macros (None, Bool, KeyPress) clash with names of the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using M = ShortcutModifiers;

constexpr quint16 dKey = 2;
const GlobalShortcut controlOptionD {dKey, M::control | M::option, u"D"_s};

// Every key press a widget receives, by Qt key.
class KeyPressRecorder final : public QObject
{
public:
    // In order of arrival. Auto-repeats are recorded like first presses.
    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.append(static_cast<QKeyEvent *>(event)->key());
        // False lets the field handle the event as usual, so recording does not change what it
        // does.
        return false;
    }
};

// The server auto-repeats held keys soon and often, whatever it was started with; its own
// settings come back afterwards.
class FastAutoRepeat
{
public:
    explicit FastAutoRepeat(Display *display) : display(display)
    {
        // The settings are read before they are changed, because the destructor restores them from
        // these members.
        XGetKeyboardControl(display, &before);
        XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval);
        XAutoRepeatOn(display);
        // Repeats start after 200 ms and then come every 30 ms, so a key held for 1500 ms repeats
        // about 43 times.
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, 200, 30);
        // Waits until the server has handled the requests, so that keys pressed from here on
        // repeat at the new rate.
        XSync(display, False);
    }
    ~FastAutoRepeat()
    {
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay, interval);
        // The constructor switched repeating on, so only a setting that was off needs putting
        // back.
        if (before.global_auto_repeat == AutoRepeatModeOff)
            XAutoRepeatOff(display);
        XSync(display, False);
    }

    // A copy would restore the settings a second time, and the first time too early.
    FastAutoRepeat(const FastAutoRepeat &) = delete;
    FastAutoRepeat &operator=(const FastAutoRepeat &) = delete;

private:
    // Borrowed, and used again in the destructor, so the connection must stay open longer than
    // this object. A local in a test body is gone before `TearDown` closes the connection.
    Display *display;
    XKeyboardState before {};
    unsigned int delay = 0;
    unsigned int interval = 0;
};

// The real tap on the headless desktop's X server, fed by XTest from a connection of the test.
class HotKeyMonitorDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tap needs an X server and the text field needs widgets, so a run without a
        // `QApplication` is skipped rather than failed.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        // A null name makes Xlib take the display from the DISPLAY variable.
        keyboard = XOpenDisplay(nullptr);
        ASSERT_TRUE(keyboard);
        // Both checks answer yes, so neither of them can keep the monitor from starting here.
        monitor
            = std::make_unique<HotKeyMonitor>([] { return std::make_unique<XInputKeyboardTap>(); },
                [] { return true; }, [] { return true; }, false);
        HotKeyMonitor *target = monitor.get();
        // The real timestamps cannot be predicted, so these handlers record the kind and action
        // and leave the time out.
        QObject::connect(target, &HotKeyMonitoring::provisionalShortcutBegan, target,
            [this](double) { received << u"began"_s; });
        QObject::connect(target, &HotKeyMonitoring::provisionalShortcutCancelled, target,
            [this] { received << u"cancelled"_s; });
        QObject::connect(target, &HotKeyMonitoring::shortcutPressed, target,
            [this](
                ShortcutAction action, double) { received << u"pressed "_s + rawValue(action); });
        QObject::connect(target, &HotKeyMonitoring::shortcutReleased, target,
            [this](
                ShortcutAction action, double) { received << u"released "_s + rawValue(action); });
        QObject::connect(
            target, &HotKeyMonitoring::cancelPressed, target, [this] { received << u"cancel"_s; });
    }

    void TearDown() override
    {
        // `received` is declared after `monitor` and would be destroyed before it. Resetting here
        // ends the connections while the list still exists.
        monitor.reset();
        // Null after a skipped or failed `SetUp`, as `TearDown` runs in those cases too.
        if (keyboard)
            XCloseDisplay(keyboard);
    }

    void enable(const ActionShortcuts &shortcuts)
    {
        monitor->updateShortcuts(shortcuts);
        ASSERT_TRUE(monitor->setEnabled(true));
    }

    void key(KeySym keysym, bool press)
    {
        // XTest takes key codes, so the keysym is looked up in the keyboard map first. The last
        // argument is a delay in milliseconds, and `CurrentTime` is zero, which means no delay.
        XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, keysym), press, CurrentTime);
        // Sends the request without waiting for its effect. Tests see the effect by processing
        // events afterwards.
        XFlush(keyboard);
    }
    void tap(KeySym keysym)
    {
        key(keysym, true);
        key(keysym, false);
    }
    // Control, Option and D, the way `controlOptionD` is typed; Right Ctrl plays Fn instead.
    void typeControlOptionD(KeySym controlKey = XK_Control_L)
    {
        // The modifiers go down before D and up after it, so the release of the shortcut comes
        // from D itself.
        key(controlKey, true);
        key(XK_Alt_L, true);
        tap(XK_d);
        key(XK_Alt_L, false);
        key(controlKey, false);
    }

    // Holds the keys down in order until `expected` has been received, and then for `duration`
    // more while events are processed: the server repeats a held key on its own clock meanwhile.
    bool hold(const QList<KeySym> &keysyms, const QStringList &expected,
        std::chrono::milliseconds duration)
    {
        for (const KeySym keysym : keysyms)
            key(keysym, true);
        // On failure the keys are still down, so the caller has to call `letGo` either way.
        if (!receive(expected))
            return false;
        (void)processEventsUntil([] { return false; }, duration);
        // True says only that `expected` was reached before the extra time. The caller compares
        // `received` again to learn whether anything was added during it.
        return true;
    }
    void letGo(const QList<KeySym> &keysyms)
    {
        // Last pressed, first released: for Ctrl+Alt+D, D goes up before the modifiers do.
        for (auto keysym = keysyms.crbegin(); keysym != keysyms.crend(); ++keysym)
            key(*keysym, false);
    }

    bool receive(const QStringList &expected)
    {
        // Compares the whole list, so leftovers from an earlier step or an extra signal make the
        // wait run out. Tests clear `received` between steps for this reason.
        return processEventsUntil([&] { return received == expected; });
    }

    // A shown window whose text field has the keyboard focus.
    void showTextField()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Owned by the window through its parent, so the plain pointer is valid as long as
        // `window` is.
        field = new QLineEdit(window.get());
        layout->addWidget(field);
        field->installEventFilter(&fieldKeys);
        window->show();
        ASSERT_TRUE(activateAndWait(*window));
        field->setFocus();
        ASSERT_TRUE(
            processEventsUntil([&] { return window->isActiveWindow() && field->hasFocus(); }));
        // Types a probe key and waits for it to arrive, which shows that XTest input really
        // reaches the field. The record is then cleared so that the probe does not count in the
        // test.
        tap(XK_a);
        ASSERT_TRUE(processEventsUntil([&] { return fieldKeys.keys.contains(Qt::Key_A); }));
        fieldKeys.keys.clear();
    }

    Display *keyboard = nullptr;
    std::unique_ptr<HotKeyMonitor> monitor;
    QStringList received;
    std::unique_ptr<QWidget> window;
    QLineEdit *field = nullptr;
    KeyPressRecorder fieldKeys;
};

TEST_F(HotKeyMonitorDesktopTest, RightControlPlaysFnForDictationAndWithLeftShiftForTranslation)
{
    enable(ActionShortcuts::defaults());

    // Fn + Left Shift could still follow, so the key going down gives just "began". The short tap
    // becomes a press and a release when the key goes up.
    tap(XK_Control_R);
    EXPECT_TRUE(receive({u"began"_s, u"pressed dictation"_s, u"released dictation"_s}));
    received.clear();

    key(XK_Control_R, true);
    // Shift arrives while dictation is still provisional and turns the stroke into translation. No
    // "cancelled" is expected in between.
    key(XK_Shift_L, true);
    key(XK_Shift_L, false);
    key(XK_Control_R, false);
    EXPECT_TRUE(receive({u"began"_s, u"pressed translation"_s, u"released translation"_s}));
}

TEST_F(HotKeyMonitorDesktopTest, AHeldShortcutIsPressedOnceAndReleasedOnlyWhenItsKeyGoesUp)
{
    struct Case
    {
        const char *name;
        QList<KeySym> keys;
        QStringList whileHeld;
    };
    const Case cases[] = {
        // The grabbed key repeats while held.
        {"Ctrl+Alt+D", {XK_Control_L, XK_Alt_L, XK_d}, {u"pressed dictation"_s}},
        // Fn alone is held back while Fn + Left Shift may follow, then fires.
        {"Right Ctrl (Fn)", {XK_Control_R}, {u"began"_s, u"pressed dictation"_s}},
    };
    ActionShortcuts shortcuts = ActionShortcuts::defaults();
    // Appended, not assigned, so the default Fn shortcut stays and both cases report dictation.
    shortcuts.dictation.append(controlOptionD);
    enable(shortcuts);
    const FastAutoRepeat fastAutoRepeat(keyboard);

    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        received.clear();
        EXPECT_TRUE(hold(testCase.keys, testCase.whileHeld, 1500ms));
        // `hold` matched this list before the 1500 ms went by. Comparing again catches a repeat
        // taken for a new press, or a release reported too early.
        EXPECT_EQ(received, testCase.whileHeld) << received.join(u", "_s).toStdString();
        letGo(testCase.keys);
        EXPECT_TRUE(receive(testCase.whileHeld + QStringList {u"released dictation"_s}));
    }
}

TEST_F(HotKeyMonitorDesktopTest, AFiredKeyShortcutNeverReachesTheFocusedFieldWhileEscapeDoes)
{
    ActionShortcuts shortcuts = ActionShortcuts::defaults();
    shortcuts.dictation = {controlOptionD};
    // Comes before `enable`, so the probe key is typed while no monitor is running.
    showTextField();
    enable(shortcuts);

    typeControlOptionD();
    EXPECT_TRUE(receive({u"pressed dictation"_s, u"released dictation"_s}));
    received.clear();

    // The same grabbed combination made with Right Ctrl (Fn) fires nothing and is handed on.
    typeControlOptionD(XK_Control_R);

    // Escape is typed last, so once it shows up in the field the earlier keys have been dealt with
    // and the count of D below is final.
    tap(XK_Escape);
    EXPECT_TRUE(receive({u"cancel"_s}));
    EXPECT_TRUE(processEventsUntil([&] { return fieldKeys.keys.contains(Qt::Key_Escape); }));
    // Events reach the field in order: the D seen is the handed-on one, after the shortcut.
    EXPECT_EQ(fieldKeys.keys.count(Qt::Key_D), 1);
    // A D that slipped through from the first combination would come before the second Control
    // press.
    EXPECT_GT(fieldKeys.keys.indexOf(Qt::Key_D), fieldKeys.keys.lastIndexOf(Qt::Key_Control));
}

TEST_F(HotKeyMonitorDesktopTest, AStoppedMonitorLeavesNoGrabBehind)
{
    ActionShortcuts shortcuts = ActionShortcuts::defaults();
    shortcuts.dictation = {controlOptionD};
    showTextField();
    enable(shortcuts);
    // `setEnabled` returns whether the monitor is running, so false is the expected answer to
    // switching it off.
    EXPECT_FALSE(monitor->setEnabled(false));

    typeControlOptionD();
    EXPECT_TRUE(processEventsUntil([&] { return fieldKeys.keys.contains(Qt::Key_D); }));
    EXPECT_TRUE(received.isEmpty());

    // The shortcuts are not set again: the monitor keeps them while it is off.
    ASSERT_TRUE(monitor->setEnabled(true));
    typeControlOptionD();
    EXPECT_TRUE(receive({u"pressed dictation"_s, u"released dictation"_s}));
}

TEST_F(HotKeyMonitorDesktopTest, AKeyAnotherClientHoldsStillFiresAndIsLoggedAsUnswallowed)
{
    // Installed before the monitor is enabled, because the refusal is logged while it takes its
    // grabs.
    const auto sink = std::make_shared<CapturingLogSink>();
    const ScopedLogSink scopedSink(sink);
    const KeyCode d = XKeysymToKeycode(keyboard, XK_d);
    const Window root = DefaultRootWindow(keyboard);
    // X gives a key and modifier combination to one client at a time. With the test's connection
    // holding it first, the monitor's own grab of Ctrl+Alt+D is refused. The sync makes sure the
    // grab is in place before the monitor tries.
    XGrabKey(keyboard, d, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(keyboard, False);

    ActionShortcuts shortcuts = ActionShortcuts::defaults();
    shortcuts.dictation = {controlOptionD};
    enable(shortcuts);
    typeControlOptionD();
    EXPECT_TRUE(receive({u"pressed dictation"_s, u"released dictation"_s}));

    XUngrabKey(keyboard, d, ControlMask | Mod1Mask, root);
    XSync(keyboard, False);
    const auto entries = sink->entries();
    EXPECT_TRUE(std::any_of(entries.cbegin(), entries.cend(), [](const auto &entry) {
        // The 2 is the value of `dKey`, the code used in shortcuts, not the X key code in `d`.
        return entry.line.startsWith(u"hotkey_grab_refused key_code=2"_s);
    }));
}

} // namespace
