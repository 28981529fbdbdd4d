/*
 * Checks the rules for drawing keyboard focus without opening a window. windowFocusEvent turns a
 * Qt event into a WindowFocusEvent, or into nothing when it has no bearing on focus, and
 * WindowFocusPresentation takes those events one by one and keeps the resulting on or off state.
 * The first two tests feed the state directly, and the last checks the translation from Qt events.
 */
#include "Views/WindowScope/WindowFocusPresentation.h"

#include <QKeyEvent>

#include <vector>

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

using Event = WindowFocusEvent;

TEST(WindowFocusPresentationTest, FocusIsDrawnFromATabUntilTheNextClickOrDeactivation)
{
    struct Case
    {
        const char *name;
        std::vector<Event> events;
        bool keyboardNavigation;
    };
    // Several cases start with a Tab so that the state is on before the event under test. Without
    // it, an event that did nothing would also end in false.
    const Case cases[] = {
        {"a window just shown", {Event::attached}, false},
        {"after Tab", {Event::attached, Event::tabKeyDown}, true},
        {"a click after Tab", {Event::tabKeyDown, Event::mouseDown}, false},
        {"deactivated after Tab", {Event::tabKeyDown, Event::resignedKey}, false},
        {"Tab again after a click", {Event::tabKeyDown, Event::mouseDown, Event::tabKeyDown}, true},
        {"shown again after Tab", {Event::tabKeyDown, Event::attached}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps the state of one sequence out of the next.
        WindowFocusPresentation presentation;
        for (const Event event : c.events)
            presentation.handle(event);
        EXPECT_EQ(presentation.keyboardNavigation(), c.keyboardNavigation);
    }
}

TEST(WindowFocusPresentationTest, WithTheVisibleFallbackFocusIsAlwaysDrawn)
{
    WindowFocusPresentation presentation;
    int announcements = 0;
    // Connected before the fallback is required, so that the change to drawn focus is counted as
    // well.
    QObject::connect(&presentation, &WindowFocusPresentation::keyboardNavigationChanged,
        [&announcements] { ++announcements; });
    presentation.requireVisibleFallback();
    // Without the fallback, any of these three events leaves focus undrawn. Here they change
    // nothing, so the count stays at one.
    for (const Event event : {Event::attached, Event::mouseDown, Event::resignedKey})
        presentation.handle(event);
    EXPECT_TRUE(presentation.keyboardNavigation());
    EXPECT_EQ(announcements, 1);
}

TEST(WindowFocusPresentationTest, OnlyTabWithoutControlAltOrSuperCountsAsKeyboardNavigation)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool navigates;
    };
    // Control, Alt and Meta rule a Tab out, while Shift and the keypad flag do not.
    const Case cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, true},
        {Qt::Key_Backtab, Qt::ShiftModifier, true},
        {Qt::Key_Tab, Qt::ShiftModifier | Qt::KeypadModifier, true},
        {Qt::Key_Tab, Qt::ControlModifier, false},
        {Qt::Key_Tab, Qt::AltModifier, false},
        {Qt::Key_Tab, Qt::MetaModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},
        {Qt::Key_Return, Qt::NoModifier, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " modifiers " << int(c.modifiers));
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        const std::optional<Event> event = windowFocusEvent(press);
        // An empty optional compares unequal to tabKeyDown, so this line alone would accept a
        // different event for a key that does not navigate. The next line requires no event at all
        // there.
        EXPECT_EQ(event == Event::tabKeyDown, c.navigates);
        EXPECT_TRUE(!event || c.navigates);
        // The release of the same key must give nothing, or one keystroke would be reported twice.
        const QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
        EXPECT_EQ(windowFocusEvent(release), std::nullopt);
    }
    // Losing activation counts as an event but gaining it does not, so returning to a window does
    // not by itself turn focus drawing on.
    EXPECT_EQ(windowFocusEvent(QEvent(QEvent::WindowDeactivate)), Event::resignedKey);
    EXPECT_EQ(windowFocusEvent(QEvent(QEvent::WindowActivate)), std::nullopt);
}

} // namespace
