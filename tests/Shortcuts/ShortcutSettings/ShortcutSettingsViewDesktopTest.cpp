/*
 * Drives the shortcut settings pane in a real X11 window and checks it together with the app
 * model. SetUp starts the model, a test then calls showPane, and clicks or key events act on the
 * pane. Recorded keys are injected through the X server on a connection of the fixture's own,
 * while Tab is sent straight to the Qt window. Since changes travel through the event loop, a test
 * processes events before it looks at the model, the widgets or a screenshot.
 */
#include "Shortcuts/ShortcutSettings/ShortcutSettingsView.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/DrawnColours.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "Platform/Linux/X11KeyEventTranslator.h"
#include "Shortcuts/ShortcutSettings/ShortcutRecorderButton.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Tab as the user presses it: through the window-system window, where the window's focus scope
// hears it. Defined before Xlib's macros, which rename its event type.
void pressTab(QWidget &window)
{
    // The window handle is null until the widget has a native window, so showPane has to come
    // first.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &press);
    Quillo::processPendingEvents();
}

} // namespace

// Last: Xlib's macros (None, Bool, KeyPress) clash with names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;

namespace Quillo {

class ShortcutSettingsViewDesktopTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        // Widgets need a QApplication. Under a plain QCoreApplication the test is skipped before
        // the display is opened.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        // A null name takes the display from the DISPLAY environment variable.
        keyboard = XOpenDisplay(nullptr);
        ASSERT_TRUE(keyboard);
        model = makeModel();
        model->start();
    }
    void TearDown() override
    {
        // The window goes first because it owns the pane, which was built with a reference to the
        // model.
        window.reset();
        model.reset();
        // TearDown also runs after a skipped or failed SetUp, when there may be no connection to
        // close.
        if (keyboard)
            XCloseDisplay(keyboard);
        AppModelFixture::TearDown();
    }

    // Changes made to the model before this call are part of what the pane first shows; later ones
    // have to reach it as updates.
    void showPane()
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(24, 24, 24, 24);
        pane = new ShortcutSettingsView(*model, translator, window.get());
        column->addWidget(pane);
        column->addStretch();
        // Parented to the window, which deletes it. This is the scope that pressTab's events are
        // meant for.
        new AppFocusScope(window.get());
        window->resize(720, 620);
        window->show();
        // Injected keys go to whichever window has the X input focus, so the window must be active
        // before a key is tapped.
        ASSERT_TRUE(activateAndWait(*window));
        processPendingEvents();
    }

    // Found in child order, and the tests pick by position: dictation's recorders come first, then
    // translation's.
    QList<ShortcutRecorderButton *> recorders() const
    {
        return pane->findChildren<ShortcutRecorderButton *>();
    }
    QList<QAbstractButton *> buttons(const QString &name) const
    {
        return pane->findChildren<QAbstractButton *>(name);
    }
    void tap(KeySym keysym)
    {
        // XTest takes key codes, not keysyms, so the keysym is looked up in the server's current
        // layout. Press and release are two separate events.
        for (const bool press : {true, false})
            XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, keysym), press, CurrentTime);
        // Xlib buffers requests. XSync sends them and waits until the server has handled them,
        // including modifier presses queued before this tap.
        XSync(keyboard, False);
    }

    void expectLooksLike(const QString &name)
    {
        processPendingEvents();
        EXPECT_TRUE(matchesReferenceScreenshot(
            window->grab().toImage(), u"Shortcuts/ShortcutSettings/Screenshots"_s, name));
    }

    // Used for injecting keys only; Qt has a connection of its own.
    Display *keyboard = nullptr;
    // Handed to the pane, so it is declared before the window and outlives it.
    X11KeyEventTranslator translator;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, and valid from showPane until the window is
    // reset.
    ShortcutSettingsView *pane = nullptr;
};

} // namespace Quillo

namespace {

using namespace Quillo;

TEST_F(ShortcutSettingsViewDesktopTest, TwoDictationShortcutsOneRecordingPausesTheGlobalShortcuts)
{
    // With the empty last argument the shortcut is added beside the default one instead of
    // replacing it, which gives two for dictation.
    ASSERT_TRUE(model->updateShortcut(
        {quint16(40), ShortcutModifiers::command, u"K"_s}, ShortcutAction::dictation, {}));
    showPane();
    // Two recorders for dictation and one for translation.
    EXPECT_EQ(recorders().size(), 3);
    EXPECT_EQ(buttons(u"shortcuts.remove"_s).size(), 3) << "two dictation shortcuts, one other";
    EXPECT_TRUE(pane->findChild<QWidget *>(u"settings.shortcut.conflict.application"_s));
    EXPECT_TRUE(buttons(u"shortcuts.reset-all"_s)[0]->isEnabled());

    // Index 1 is the second dictation shortcut, the one just added.
    recorders()[1]->click();
    ASSERT_TRUE(recorders()[1]->isRecording());
    EXPECT_TRUE(model->isRecordingShortcut());
    // Otherwise a combination pressed for the recorder could also set off the action it already
    // belongs to.
    EXPECT_FALSE(hotKeys->isActive()) << "the global shortcuts are paused while recording";
    expectLooksLike(u"shortcuts-pane-recording"_s);

    // Closing the window ends the recording and gives the global shortcuts back.
    window->hide();
    processPendingEvents();
    EXPECT_FALSE(model->isRecordingShortcut());
    EXPECT_TRUE(hotKeys->isActive());
}

TEST_F(ShortcutSettingsViewDesktopTest, EscapeInTheAddingRecorderRemovesItAndChangesNothing)
{
    showPane();
    const ActionShortcuts before = model->preferences().shortcuts;
    // Index 1 is the Add button of the translation row.
    buttons(u"shortcuts.add"_s)[1]->click();
    // The new recorder begins recording by itself, without a click, so the test waits for that
    // state before it sends a key.
    processEventsUntil([this] {
        const auto *adding
            = pane->findChild<ShortcutRecorderButton *>(u"shortcut.recorder.adding"_s);
        return adding && adding->isRecording();
    });
    EXPECT_EQ(pane->addingAction(), ShortcutAction::translation);
    for (QAbstractButton *add : buttons(u"shortcuts.add"_s))
        EXPECT_FALSE(add->isEnabled());
    // A real key press, so Escape takes the same way through the X server as the keys of a
    // shortcut.
    tap(XK_Escape);
    ASSERT_TRUE(processEventsUntil([this] { return !pane->addingAction(); }));
    processPendingEvents();
    EXPECT_FALSE(pane->findChild<ShortcutRecorderButton *>(u"shortcut.recorder.adding"_s));
    // Compared with the copy taken before the click, so neither list may have changed.
    EXPECT_EQ(model->preferences().shortcuts, before);
    EXPECT_FALSE(model->isRecordingShortcut());
}

TEST_F(ShortcutSettingsViewDesktopTest, ARecordedShortcutReplacesTheOneRecordedOver)
{
    showPane();
    recorders()[0]->click();
    // Both modifiers are held down while K is tapped, as a user would do it, and are released
    // afterwards in reverse order.
    XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, XK_Control_L), True, CurrentTime);
    XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, XK_Alt_L), True, CurrentTime);
    tap(XK_k);
    XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, XK_Alt_L), False, CurrentTime);
    XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, XK_Control_L), False, CurrentTime);
    // The releases must reach the server too, or the modifiers would stay down for whatever is
    // typed next.
    XSync(keyboard, False);
    // The new shortcut has to appear at the first place, the position of the recorder that was
    // clicked.
    ASSERT_TRUE(processEventsUntil([this] {
        return model->preferences().shortcuts.dictation.first().keyCode == quint16(40);
    }));
    // The left Ctrl key is recorded as control and the left Alt key as option.
    EXPECT_EQ(model->preferences().shortcuts.dictation.first().modifiers,
        ShortcutModifiers::control | ShortcutModifiers::option);
    processPendingEvents();
    EXPECT_FALSE(model->isRecordingShortcut());
}

TEST_F(ShortcutSettingsViewDesktopTest, WhileADictationRunsEveryControlIsDisabled)
{
    showPane();
    // A recording is under way when the dictation starts, so the test also covers its being cut
    // short.
    recorders()[0]->click();
    setPhase(DictationPhase::listening());
    processPendingEvents();
    EXPECT_FALSE(model->isRecordingShortcut()) << "disabling ends the recording";
    // Searched without a name, so a button added to the pane later is covered as well.
    for (const QAbstractButton *button : pane->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

// A keyboard user on a shortcut's control keeps it through what the pane follows: a dictation
// that disables it and ends, a change of the account, and of the interface language. Tab walks
// the controls in their order on screen also after a shortcut was added.
TEST_F(ShortcutSettingsViewDesktopTest, TheFocusedControlKeepsTheFocusWhateverThePaneFollows)
{
    showPane();
    // A QPointer turns null when its button is deleted. The checks of it below therefore show that
    // the pane updates this same button instead of building a new one, which would lose the focus.
    const QPointer<QAbstractButton> add = buttons(u"shortcuts.add"_s)[0];
    // The limit makes the test fail at the assertion below, instead of looping forever, if Tab
    // does not reach the button.
    for (int presses = 0; presses < 20 && QApplication::focusWidget() != add; ++presses)
        pressTab(*window);
    ASSERT_EQ(QApplication::focusWidget(), add);

    // Qt moves the focus away from a widget that gets disabled, so the pane has to give it back
    // once the dictation ends.
    setPhase(DictationPhase::listening());
    processPendingEvents();
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabled());
    setPhase(DictationPhase::idle());
    processPendingEvents();
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), add);

    model->setInterfaceLanguage(InterfaceLanguage::german);
    processPendingEvents();
    ASSERT_TRUE(add);
    // The lookup now answers in German, so the button must have been given its new text in place.
    EXPECT_EQ(add->text(), L10n::string(u"shortcuts.add"));
    EXPECT_EQ(QApplication::focusWidget(), add);

    // A second dictation shortcut: Tab from the reset button meets both recorders, each remove
    // button, then Add.
    ASSERT_TRUE(model->updateShortcut(
        {quint16(40), ShortcutModifiers::command, u"K"_s}, ShortcutAction::dictation, {}));
    processPendingEvents();
    EXPECT_EQ(QApplication::focusWidget(), add);
    // The walk needs a known start. Five presses then cover two recorders, two remove buttons and
    // Add.
    buttons(u"shortcuts.reset-all"_s)[0]->setFocus(Qt::TabFocusReason);
    QList<QWidget *> walked;
    for (int presses = 0; presses < 5; ++presses) {
        pressTab(*window);
        walked.append(QApplication::focusWidget());
    }
    const QList<ShortcutRecorderButton *> shown = recorders();
    const QList<QAbstractButton *> removes = buttons(u"shortcuts.remove"_s);
    // The added recorder and its remove button come before Add although they were created later,
    // so the Tab order must follow the layout and not the order of creation. The outer parentheses
    // keep the macro from splitting the list at its commas.
    EXPECT_EQ(walked, (QList<QWidget *> {shown[0], removes[0], shown[1], removes[1], add.data()}));
}

// Signed out, the translation row says that it needs an account, in the full orange of a warning.
TEST_F(ShortcutSettingsViewDesktopTest, SignedOutTheTranslationRowAsksForAnAccountInOrange)
{
    showPane();
    QLabel *availability = nullptr;
    // More than one label can carry this name, so the visible one is taken.
    for (QLabel *label : pane->findChildren<QLabel *>(u"shortcuts.availability"_s)) {
        if (label->isVisible())
            availability = label;
    }
    ASSERT_TRUE(availability);
    EXPECT_EQ(availability->text(), L10n::string(u"shortcuts.translation.missing_key"));
    // The edges of the letters blend with the background; the most saturated colour stands for the
    // text's own.
    EXPECT_EQ(mostSaturatedColour(*availability), mainPageWarningColor());
}

TEST_F(ShortcutSettingsViewDesktopTest, InArabic)
{
    // Must live to the end of the test, because L10n is pointed at its folder.
    TemporaryResourceFolder resources;
    resources.writeTable(u"ar"_s,
        {{u"settings.shortcut.title"_s, u"اختصارات لوحة المفاتيح"_s},
            {u"shortcuts.reset_all"_s, u"إعادة تعيين الكل"_s},
            {u"shortcuts.add"_s, u"إضافة اختصار"_s}, {u"shortcuts.dictation.title"_s, u"الإملاء"_s},
            {u"shortcuts.translation.title"_s, u"الترجمة"_s},
            {u"shortcuts.dictation.detail"_s, u"اضغط مطولًا أو انقر على الاختصار وتحدث."_s},
            {u"shortcuts.translation.detail"_s, u"تحدث بأي لغة وأدرج الترجمة بلغتك المستهدفة."_s},
            {u"shortcuts.translation.missing_key"_s, u"سجّل الدخول لاستخدام الترجمة."_s},
            {u"settings.shortcut.escape_hint"_s, u"يلغي Esc الإملاء في أي وقت."_s},
            {u"settings.shortcut.conflict.application"_s,
                u"تستخدم تطبيقات كثيرة Super مع مفتاح لأوامرها."_s},
            {u"shortcuts.fn_timing"_s,
                u"يعمل Ctrl الأيمن وحده كاختصار: اضغط مطولًا للتحدث أو انقر للبدء والإيقاف."_s},
            {u"shortcuts.key.right_ctrl"_s, u"Ctrl الأيمن"_s},
            {u"shortcuts.key.left_shift"_s, u"Shift الأيسر"_s}});
    // The folder is set before the language, so that the switch to Arabic can find the table.
    L10n::setResourceDirectory(resources.path());
    model->setInterfaceLanguage(InterfaceLanguage::arabic);
    // Super with K brings up the application warning, so its Arabic text is in the picture too.
    ASSERT_TRUE(model->updateShortcut(
        {quint16(40), ShortcutModifiers::command, u"K"_s}, ShortcutAction::dictation, {}));
    showPane();
    EXPECT_EQ(pane->layoutDirection(), Qt::RightToLeft);
    expectLooksLike(u"shortcuts-pane-arabic"_s);
}

} // namespace
