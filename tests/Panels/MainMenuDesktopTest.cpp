/*
 * Runs the main menu in real windows on the X server: its entries act on the focused field and the
 * active window, its shortcuts arrive as key events, and its pictures are compared with
 * references. The fixture hands the menu commands that only append their names to `calls`, so
 * quitting or opening a page can be checked without happening. Focus and activation arrive through
 * events, so the tests wait for them with present() and focus() before they use the menu. A window
 * must be active before a field in it can be focused.
 */
#include "Panels/MainMenu.h"

#include "Fakes/EventLoop.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "Panels/AboutPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <QVBoxLayout>
#include <xcb/xcb.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace Quillo;
using namespace std::chrono_literals;

namespace {

using C = MainMenuCommand;

// The menus' pictures are held closer to their references than the panels' default allows.
constexpr int channelTolerance = 24;

// A window with the main menu's bar over two text fields, shown and active; the application's
// own commands are noted.
class MainMenuDesktopTest : public LocalizationFixture
{
protected:
    // Only the commands handed in here are noted. About, hide, minimize, close and the edits are
    // carried out by the menu itself, and the tests look at their effect.
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        // Makes one callback for each name. The name is captured by value, since the callback
        // outlives the call that made it.
        const auto note
            = [this](const QString &name) { return [this, name] { calls.append(name); }; };
        menu = std::make_unique<MainMenu>(MainMenu::Commands {
            .settings = note(u"settings"_s),
            .quit = note(u"quit"_s),
            .openHome = note(u"home"_s),
            .openHistory = note(u"history"_s),
            .openWritingStyles = note(u"writingStyles"_s),
            .openTranslation = note(u"translation"_s),
        });
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // The layout keeps the bar above the fields, and as a child of the window it goes with it.
        layout->setMenuBar(menu->makeMenuBar(window.get()));
        first = new QLineEdit(window.get());
        second = new QLineEdit(window.get());
        layout->addWidget(first);
        layout->addWidget(second);
        window->resize(360, 200);
        present(*window);
    }

    // The window goes first, while the menu that made its bar still exists, and both go before the
    // base resets the localization. After a skipped SetUp() both pointers are null and nothing
    // happens.
    void TearDown() override
    {
        window.reset();
        menu.reset();
        LocalizationFixture::TearDown();
    }

    // A failed assertion returns from this helper only; the calling test runs on with the failure
    // recorded.
    static void present(QWidget &widget)
    {
        widget.show();
        widget.raise();
        ASSERT_TRUE(activateAndWait(widget));
    }

    // hasFocus() is true only in the active window, so present() must have come before.
    static void focus(QWidget &widget)
    {
        widget.setFocus();
        ASSERT_TRUE(processEventsUntil([&] { return widget.hasFocus(); }));
    }

    // Read afresh from the widget that has the focus at the moment of the call.
    static QList<C> performable() { return currentMainMenuState().performableEdits; }

    std::unique_ptr<MainMenu> menu;
    std::unique_ptr<QWidget> window;
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
    QStringList calls;
};

TEST_F(MainMenuDesktopTest, EditEntriesAreEnabledForWhatTheFocusedWidgetCanDo)
{
    auto *plain = new QPlainTextEdit(window.get());
    auto *button = new QPushButton(u"Button"_s, window.get());
    window->layout()->addWidget(plain);
    window->layout()->addWidget(button);
    // `prepare` sets up a widget and returns it to be focused. The cases share `first`, so each
    // one starts from what the one before left and their order matters.
    struct Case
    {
        const char *name;
        std::function<QWidget *()> prepare;
        QList<C> performable;
    };
    const Case cases[] = {
        {"empty field",
            [&] {
                first->clear();
                return first;
            },
            {C::paste}},
        {"text without a selection",
            [&] {
                // setText() clears the undo history, so undo is not expected.
                first->setText(u"hello"_s);
                first->deselect();
                return first;
            },
            {C::paste, C::selectAll}},
        {"typed and selected",
            [&] {
                first->clear();
                // Unlike setText(), insert() can be undone as typing can, which is why undo is
                // expected here.
                first->insert(u"typed"_s);
                first->selectAll();
                return first;
            },
            {C::undo, C::cut, C::copy, C::paste, C::selectAll}},
        {"read-only with a selection",
            [&] {
                // Copying and selecting change nothing, so they remain possible in a read-only
                // field.
                first->setReadOnly(true);
                first->setText(u"fixed"_s);
                first->selectAll();
                return first;
            },
            {C::copy, C::selectAll}},
        {"password with a selection",
            [&] {
                // Undoes the read-only state of the case before. Qt lets no text be cut or copied
                // out of a password field, even when it is selected.
                first->setReadOnly(false);
                first->setEchoMode(QLineEdit::Password);
                first->setText(u"secret"_s);
                first->selectAll();
                return first;
            },
            {C::paste, C::selectAll}},
        {"multi-line text selected",
            [&] {
                // setPlainText() clears the undo history too, so undo is missing although there is
                // text.
                plain->setPlainText(u"one\ntwo"_s);
                plain->selectAll();
                return plain;
            },
            {C::cut, C::copy, C::paste, C::selectAll}},
        {"a button", [&] { return button; }, {}},
    };
    for (const Case &c : cases) {
        focus(*c.prepare());
        // Compared in order, so the expected lists follow the order of the menu.
        EXPECT_EQ(performable(), c.performable) << c.name;
        // As when a menu opens.
        menu->refresh();
        // The actions must agree with the state entry by entry, the disabled ones included.
        for (const C command : {C::undo, C::redo, C::cut, C::copy, C::paste, C::selectAll})
            EXPECT_EQ(menu->action(command)->isEnabled(), c.performable.contains(command))
                << c.name << " " << rawValue(command).toStdString();
    }
}

TEST_F(MainMenuDesktopTest, EditEntriesActOnTheFocusedField)
{
    first->setText(u"hello world"_s);
    focus(*first);
    // perform() names no widget: the command goes to whatever has the focus, here `first`.
    menu->perform(C::selectAll);
    EXPECT_EQ(first->selectedText(), u"hello world"_s);
    menu->perform(C::copy);
    EXPECT_TRUE(processEventsUntil(
        [] { return QGuiApplication::clipboard()->text() == u"hello world"_s; }));

    // With the focus moved, the same commands reach the other field. It starts empty, so undoing
    // the paste must leave it empty again.
    focus(*second);
    menu->perform(C::paste);
    EXPECT_EQ(second->text(), u"hello world"_s);
    menu->perform(C::undo);
    EXPECT_EQ(second->text(), QString());
    menu->perform(C::redo);
    EXPECT_EQ(second->text(), u"hello world"_s);
    // Nothing selected: cutting has nothing to take.
    menu->perform(C::cut);
    EXPECT_EQ(second->text(), u"hello world"_s);
}

TEST_F(MainMenuDesktopTest, TheApplicationsEntriesReachTheShellAndTheAboutPanelShowsTheVersion)
{
    // Triggered through the actions, as a click would, so the link from action to command is
    // tested along with the command.
    for (const C command : {C::settings, C::quit, C::openHome, C::openHistory, C::openWritingStyles,
             C::openTranslation})
        menu->action(command)->trigger();
    EXPECT_EQ(calls,
        (QStringList {u"settings"_s, u"quit"_s, u"home"_s, u"history"_s, u"writingStyles"_s,
            u"translation"_s}));

    menu->action(C::about)->trigger();
    AboutPanel *about = nullptr;
    // The menu hands out no pointer to the panel, so it is looked for among the application's
    // top-level windows until it is visible.
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *panel = qobject_cast<AboutPanel *>(widget); panel && panel->isVisible())
                about = panel;
        }
        return about != nullptr;
    }));
    EXPECT_EQ(about->windowTitle(), u"About Quillo"_s);
    // Fixed at its content's size, wide enough for the whole title, nothing to maximize.
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    // Measured in bold, which is wider than the regular weight as a rule, so that a title bar with
    // bold text is allowed for.
    QFont titleFont = about->font();
    titleFont.setBold(true);
    EXPECT_GT(about->width(), QFontMetrics(titleFont).horizontalAdvance(about->windowTitle()));
    EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QStringList texts;
    for (const QLabel *label : about->findChildren<QLabel *>())
        texts.append(label->text());
    // The installed information dictionary names the version and the build.
    EXPECT_TRUE(texts.contains(u"Quillo"_s));
    // The numbers change from build to build, so only the shape is checked: a text like "1.2 (34)"
    // passes.
    EXPECT_TRUE(std::ranges::any_of(texts, [](const QString &text) {
        return text.contains(u" ("_s) && text.endsWith(u')');
    })) << texts.join(u'|').toStdString();
    processPendingEvents();
    EXPECT_TRUE(matchesReferenceScreenshot(
        about->grab().toImage(), u"Panels/Screenshots"_s, u"about-panel"_s, channelTolerance));
}

// Where the window manager's frame around `window` stands on the screen, asked of the X server
// afresh (the window's place and its _NET_FRAME_EXTENTS); none before the frame is there.
std::optional<QRect> decoratedFrame(const QWidget &window)
{
    // The connection Qt itself uses, so the window's ID is known on it. It exists only when Qt
    // runs on X11.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto client = xcb_window_t(window.winId());
    const QByteArray name = "_NET_FRAME_EXTENTS";
    // Asks for the atom only if it exists already, without creating it. The replies are allocated
    // with malloc, hence std::free as their deleter.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
            xcb_intern_atom(connection, true, quint16(name.size()), name.constData()), nullptr),
        &std::free);
    // The length is counted in units of 32 bits: 4 asks for the four widths of the frame.
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> extents(atom
            ? xcb_get_property_reply(connection,
                xcb_get_property(connection, false, client, atom->atom, XCB_ATOM_CARDINAL, 0, 4),
                nullptr)
            : nullptr,
        &std::free);
    // The frame may have made the client window a child of another, so its corner is translated to
    // the root's coordinates instead of reading its position.
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, client, root, 0, 0), nullptr),
        &std::free);
    // Four values of 4 bytes are 16. A property that is not set yet has length 0 and counts as no
    // frame.
    if (!extents || !origin || xcb_get_property_value_length(extents.get()) != 16)
        return std::nullopt;
    // Left, right, top, bottom.
    const auto *sides = static_cast<const quint32 *>(xcb_get_property_value(extents.get()));
    // Without a top edge there is no title bar yet, so the caller has to ask again.
    if (sides[2] == 0)
        return std::nullopt;
    // The client's rectangle grown by the four widths: a window of 300 × 200 at (100, 80) with
    // widths 2, 2, 24 and 2 has its frame at (98, 56), 304 × 226 large.
    return QRect(QPoint(origin->dst_x, origin->dst_y), window.size())
        .adjusted(-int(sides[0]), -int(sides[2]), int(sides[1]), int(sides[3]));
}

// The window manager's title bar shows the whole title, in English and in Arabic.
TEST_F(MainMenuDesktopTest, TheAboutPanelsTitleBarShowsItsWholeTitle)
{
    struct Case
    {
        InterfaceLanguage language;
        const char *reference;
    };
    const Case cases[] = {
        {InterfaceLanguage::english, "about-panel-decorated"},
        {InterfaceLanguage::arabic, "about-panel-decorated-arabic"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        // Set before the panel is built, so the panel has the language from the start.
        L10n::setInterfaceLanguage(c.language);
        processPendingEvents();
        AboutPanel about;
        about.present();
        ASSERT_TRUE(processEventsUntil([&] { return about.isActiveWindow(); }));
        // The window manager frames and draws the window it activated in its own time: the
        // picture is compared until the frame shows it active.
        testing::AssertionResult shown = testing::AssertionFailure();
        // `shown` keeps the outcome of the last comparison, so a timeout reports how the last
        // picture differed. If no frame ever appears, the failure it started with stands.
        processEventsUntil(
            [&] {
                const auto frame = decoratedFrame(about);
                if (!frame)
                    return false;
                // Grabbed from the screen, because the widget's own grab() would leave out the
                // title bar, which the window manager draws.
                const QImage picture
                    = QGuiApplication::primaryScreen()
                          ->grabWindow(0, frame->x(), frame->y(), frame->width(), frame->height())
                          .toImage();
                shown = matchesReferenceScreenshot(picture, u"Panels/Screenshots"_s,
                    QString::fromLatin1(c.reference), channelTolerance);
                return bool(shown);
            });
        EXPECT_TRUE(shown);
    }
}

TEST_F(MainMenuDesktopTest, WindowEntriesMinimiseOrCloseTheActiveWindowAndHideLeavesThePanels)
{
    // Acts on the active window, which SetUp() made this one.
    menu->perform(C::minimize);
    EXPECT_TRUE(processEventsUntil([&] { return window->isMinimized(); }));

    // Takes back the minimized state before present() activates the window again.
    window->showNormal();
    present(*window);
    // Closing only hides the window, as it is not set to be deleted on close, so it can be
    // presented again below.
    menu->action(C::close)->trigger();
    EXPECT_FALSE(window->isVisible());
    // Without an active window of ours there is nothing to minimise or close.
    EXPECT_TRUE(processEventsUntil([] { return QApplication::activeWindow() == nullptr; }));
    // refresh() takes the state of this moment, so it must come after the wait for the active
    // window to be gone.
    menu->refresh();
    EXPECT_FALSE(menu->action(C::close)->isEnabled());

    // An ordinary window beside a frameless tool window like the floating panels: hiding takes
    // every ordinary window, the inactive one too, and leaves the tool window.
    QWidget other;
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    present(*window);
    other.show();
    panel.show();
    menu->perform(C::hide);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(MainMenuDesktopTest, KeyChordsWorkInEveryWindowGivenThemAndLeaveTextFieldsTheirOwn)
{
    // This window has no menu bar, so the chords can reach it only through addShortcutsTo().
    QWidget settings;
    auto *field = new QLineEdit(u"chosen"_s, &settings);
    menu->addShortcutsTo(settings);
    settings.resize(200, 80);
    present(settings);
    focus(*field);

    // A connection of its own, over which XTest sends keys that the server treats like those of a
    // keyboard. They go to the window with the focus, hence present() and focus() first.
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The key goes down and up while Control is held, and Control is let go last; left pressed, it
    // would alter every later key. XSync() returns once the server has handled the events.
    const auto chord = [display](const char *key) {
        const KeyCode control = XKeysymToKeycode(display, XStringToKeysym("Control_L"));
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XTestFakeKeyEvent(display, control, False, CurrentTime);
        XSync(display, False);
    };
    // The field selects its own text; the menu's entry has nothing to add.
    chord("a");
    EXPECT_TRUE(processEventsUntil([&] { return field->selectedText() == u"chosen"_s; }));
    chord("q");
    // Exactly one call: the chord must not fire twice. As quitting is only noted, the window is
    // still there for the next chord.
    EXPECT_TRUE(processEventsUntil([&] { return calls == QStringList {u"quit"_s}; }));
    chord("w");
    // The window closed is the active one, not the fixture's, which holds the menu bar.
    EXPECT_TRUE(processEventsUntil([&] { return !settings.isVisible(); }));
    XCloseDisplay(display);
}

// The bar with its menu at `index` open below it, as one picture.
QImage barWithOpenMenu(QMenuBar &bar, int index)
{
    // `index` must be that of a title in the bar, since its menu is used unchecked.
    QAction *menuAction = bar.actions().value(index);
    // Opens the menu as a click on its title would. The empty picture below is returned when it
    // does not appear in time.
    bar.setActiveAction(menuAction);
    QMenu *open = menuAction->menu();
    if (!processEventsUntil([&] { return open->isVisible(); }))
        return {};
    processPendingEvents();
    const QImage barImage = bar.grab().toImage();
    const QImage menuImage = open->grab().toImage();
    // The menu is a window of its own, so the bar's corner is mapped to the screen before the two
    // are compared.
    const QPoint offset = open->pos() - bar.mapToGlobal(QPoint(0, 0));
    // As wide as the bar and as high as both together. The menu is drawn right below the bar,
    // whatever gap the screen shows.
    QImage picture(
        QSize(bar.width(), barImage.height() + menuImage.height()), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, barImage);
    // Keeps the menu inside the picture: in a bar 360 wide, a menu 200 wide that opened at 250 is
    // drawn at 160. The menu must not be wider than the bar, or the upper bound would fall below
    // the lower one.
    painter.drawImage(
        std::clamp(offset.x(), 0, bar.width() - menuImage.width()), barImage.height(), menuImage);
    painter.end();
    // Closed again, so that the next picture starts with no menu open.
    open->close();
    return picture;
}

TEST_F(MainMenuDesktopTest, LooksAsItShouldAndFollowsTheInterfaceLanguage)
{
    auto *bar = window->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    // The Edit menu's picture further down shows its entries for this field, so the focus has to
    // be settled first. The index 2 below is the Window menu, 1 the Edit menu.
    focus(*first);
    EXPECT_TRUE(matchesReferenceScreenshot(barWithOpenMenu(*bar, 2), u"Panels/Screenshots"_s,
        u"main-menu-window"_s, channelTolerance));

    // Holds a small Arabic table written for this test, so the titles checked below do not depend
    // on the installed translation. It must last as long as the texts are read from it.
    TemporaryResourceFolder resources;
    ASSERT_TRUE(resources.isValid());
    resources.writeTable(u"ar"_s,
        {{u"menu.edit.title"_s, u"تحرير"_s}, {u"menu.edit.undo"_s, u"تراجع"_s},
            {u"menu.edit.redo"_s, u"إعادة"_s}, {u"menu.edit.cut"_s, u"قص"_s},
            {u"menu.edit.copy"_s, u"نسخ"_s}, {u"menu.edit.paste"_s, u"لصق"_s},
            {u"menu.edit.select_all"_s, u"تحديد الكل"_s}, {u"menu.window.title"_s, u"نافذة"_s}});
    // The folder is set before the language, so that switching to Arabic finds the table just
    // written.
    L10n::setResourceDirectory(resources.path());
    L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
    processPendingEvents();
    EXPECT_EQ(bar->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(bar->actions().value(1)->text(), u"تحرير"_s);
    EXPECT_EQ(menu->action(C::undo)->text(), u"تراجع"_s);
    // Each menu is a window of its own, so its direction is checked apart from the bar's.
    for (const QAction *title : bar->actions())
        EXPECT_EQ(title->menu()->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(matchesReferenceScreenshot(barWithOpenMenu(*bar, 1), u"Panels/Screenshots"_s,
        u"main-menu-edit-right-to-left"_s, channelTolerance));

    // Back from right to left with the bar still open, which expects a system language written
    // left to right.
    L10n::setInterfaceLanguage(InterfaceLanguage::system);
    processPendingEvents();
    EXPECT_EQ(bar->layoutDirection(), Qt::LeftToRight);
}

} // namespace
