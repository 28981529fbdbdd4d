/*
 * Types at a real ShortcutRecorderButton through the X server and checks what it offers, refuses
 * and shows. SetUp opens an X connection for sending keys, puts the recorder and a text field in
 * an active window, and clicks the recorder, so each test starts with a recording already running.
 * Signals are collected in `offered`, `rejections` and `changes`, which the tests compare after
 * the keys have been processed. The field is there to catch keys that leak out of the recorder.
 */
#include "Shortcuts/ShortcutSettings/ShortcutRecorderButton.h"

#include "Fakes/EventLoop.h"
#include "Fakes/KeyReleaseCounter.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "Platform/Linux/X11KeyEventTranslator.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, KeyPress) clash with names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// A recorder in a window of its own, typed at through XTest as a user types.
class ShortcutRecorderButtonDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        // A connection of the test's own, apart from Qt's: the keys travel through the server and
        // come back to the window as typed ones do.
        keyboard = XOpenDisplay(nullptr);
        ASSERT_TRUE(keyboard);
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        recorder = new ShortcutRecorderButton(translator, window.get());
        field = new QLineEdit(window.get());
        column->addWidget(recorder);
        column->addWidget(field);
        QObject::connect(recorder, &ShortcutRecorderButton::shortcutOffered, recorder,
            [this](const GlobalShortcut &shortcut) {
                // The answer has to be given inside the signal. Accepting ends the recording;
                // without acceptOffer the recorder takes the shortcut as refused, reports it as a
                // duplicate and goes on recording.
                offered.append(shortcut);
                if (ownerAccepts)
                    recorder->acceptOffer();
            });
        QObject::connect(recorder, &ShortcutRecorderButton::rejected, recorder,
            [this](const QString &key) { rejections.append(key); });
        QObject::connect(recorder, &ShortcutRecorderButton::recordingChanged, recorder,
            [this](bool recording) { changes.append(recording); });
        window->show();
        // Typed keys go to the window that has the focus, so nothing may be typed before this one
        // is active.
        ASSERT_TRUE(activateAndWait(*window));
        recorder->configure(GlobalShortcut::functionAlone(), true, u"Dictation"_s, false);
        recorder->click();
        ASSERT_TRUE(recorder->isRecording());
    }
    void TearDown() override
    {
        // Deletes the recorder and the field with the window that owns them, leaving both pointers
        // dangling. GoogleTest calls TearDown after a skipped SetUp too, when `keyboard` is still
        // null.
        window.reset();
        if (keyboard)
            XCloseDisplay(keyboard);
    }

    // The keycode is looked up in the server's current keymap. XSync waits until the server has
    // handled the event before the next is sent.
    void key(KeySym keysym, bool press)
    {
        XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, keysym), press, CurrentTime);
        XSync(keyboard, False);
    }
    // Presses `keysyms` in order and releases them in reverse, then waits until the program has
    // received the last release, and so every event before it.
    void chord(const QList<KeySym> &keysyms)
    {
        // Set up before the first press, and on the first key because that one is released last:
        // {Super, K} goes Super down, K down, K up, Super up.
        KeyReleaseCounter lastReleased(quint32(XKeysymToKeycode(keyboard, keysyms.first())));
        for (const KeySym keysym : keysyms)
            key(keysym, true);
        for (auto keysym = keysyms.crbegin(); keysym != keysyms.crend(); ++keysym)
            key(*keysym, false);
        ASSERT_TRUE(processEventsUntil([&] { return lastReleased.count > 0; }));
    }

    X11KeyEventTranslator translator;
    Display *keyboard = nullptr;
    std::unique_ptr<QWidget> window;
    ShortcutRecorderButton *recorder = nullptr;
    QLineEdit *field = nullptr;
    // Read when an offer arrives, so a test can change it midway.
    bool ownerAccepts = true;
    QList<GlobalShortcut> offered;
    QStringList rejections;
    // Already holds `true` from the click in SetUp when a test begins.
    QList<bool> changes;
};

TEST_F(ShortcutRecorderButtonDesktopTest, RecordsSuperKAndRightCtrlSpaceAsTheyArePressed)
{
    // The offer comes when K is pressed and accepting it ends the recording, so the releases that
    // follow are not judged.
    chord({XK_Super_L, XK_k});
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0], (GlobalShortcut {quint16(40), ShortcutModifiers::command, u"K"_s}));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->shortcut(), offered[0]);
    EXPECT_EQ(recorder->title(), u"Super + K"_s);
    EXPECT_EQ(changes, (QList {true, false}));
    EXPECT_TRUE(field->text().isEmpty()) << "no key reached the rest of the window";

    // An accepted offer ended the recording, so the next chord needs a new click.
    recorder->click();
    chord({XK_Control_R, XK_space});
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[1], (GlobalShortcut {quint16(49), ShortcutModifiers::function, u"Space"_s}));
}

TEST_F(ShortcutRecorderButtonDesktopTest, RecordsTheKeypadAndTheMenuKey)
{
    chord({XK_Control_L, XK_KP_1});
    ASSERT_EQ(offered.size(), 1) << rejections.join(u' ').toStdString();
    EXPECT_EQ(offered[0], (GlobalShortcut {quint16(83), ShortcutModifiers::control, u"Num 1"_s}));
    EXPECT_EQ(recorder->title(), u"Ctrl + Num 1"_s);

    recorder->click();
    chord({XK_Alt_L, XK_KP_Add});
    recorder->click();
    chord({XK_Control_R, XK_Menu});
    ASSERT_EQ(offered.size(), 3) << rejections.join(u' ').toStdString();
    EXPECT_EQ(offered[1], (GlobalShortcut {quint16(69), ShortcutModifiers::option, u"Num +"_s}));
    EXPECT_EQ(offered[2], (GlobalShortcut {quint16(110), ShortcutModifiers::function, u"Menu"_s}));
    EXPECT_TRUE(rejections.isEmpty());
}

TEST_F(ShortcutRecorderButtonDesktopTest, RefusalsBeepAndRecordingGoesOn)
{
    // Two chords give three refusals: A alone lacks a modifier, Shift+A does too, and then the
    // release of Shift is judged as a modifier-only shortcut.
    chord({XK_a});
    chord({XK_Shift_L, XK_a});
    EXPECT_EQ(rejections,
        (QStringList {u"settings.shortcut.error.modifier_required"_s,
            u"settings.shortcut.error.modifier_required"_s,
            u"settings.shortcut.error.modifier_only"_s}));
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->title(), L10n::string(u"settings.shortcut.error.modifier_only"));

    ownerAccepts = false;
    chord({XK_Control_R, XK_Shift_L});
    ASSERT_EQ(offered.size(), 1);
    // Right Ctrl, Shift and its left side: 0x10 + 0x08 + 0x20.
    EXPECT_EQ(offered[0].modifiers.rawValue, 0x38);
    EXPECT_TRUE(recorder->isRecording()) << "the owner refused it";
    EXPECT_EQ(rejections.last(), u"settings.shortcut.error.duplicate"_s);
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(ShortcutRecorderButtonDesktopTest, EscapeAndDisablingEndARecordingWithNothingOffered)
{
    chord({XK_Escape});
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(changes, (QList {true, false}));

    recorder->click();
    recorder->setEnabled(false);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(changes, (QList {true, false, true, false}));
}

TEST_F(ShortcutRecorderButtonDesktopTest, AnEndedRecordingGivesUpTheFocusSoSpaceStartsNothing)
{
    const auto pressSpace = [this] {
        // Space presses a focused button in Qt, so a recorder that kept the focus would start
        // recording again. The counter goes by Qt key here, not by X keycode as in chord().
        KeyReleaseCounter released(Qt::Key_Space);
        key(XK_space, true);
        key(XK_space, false);
        ASSERT_TRUE(processEventsUntil([&released] { return released.count > 0; }));
    };

    chord({XK_Escape});
    ASSERT_FALSE(recorder->isRecording());
    EXPECT_FALSE(recorder->hasFocus());
    pressSpace();
    EXPECT_FALSE(recorder->isRecording()) << "Space after Escape started a new recording";
    EXPECT_NE(recorder->title(), L10n::string(u"settings.shortcut.recording"));

    recorder->click();
    chord({XK_Super_L, XK_k});
    ASSERT_EQ(offered.size(), 1);
    EXPECT_FALSE(recorder->hasFocus());
    pressSpace();
    EXPECT_FALSE(recorder->isRecording()) << "Space after a recorded shortcut started another";
    // The click in SetUp, Escape, the second click and the accepted shortcut; the two Spaces add
    // nothing.
    EXPECT_EQ(changes, (QList {true, false, true, false}));
}

} // namespace
