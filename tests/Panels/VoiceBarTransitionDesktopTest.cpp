#include "Fakes/AppModelFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/WindowActivation.h"
#include "Panels/FloatingPanel.h"
#include "Panels/FrameTicker.h"
#include "Panels/PanelPlacement.h"
#include "Panels/VoiceBarWindowController.h"
#include "Platform/Linux/X11PanelDesktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// How a failed expectation names a place on the screen.
static void PrintTo(const QPoint &point, std::ostream *out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}

namespace {

// The voice bar of a translation going from listening to translating, as the screen shows it:
// the desktop of the tests does not composite, so the bar is cut to its shape.
class VoiceBarTransitionDesktopTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        model = makeModel();
    }

    // Where the panel's window stands on the screen now, asked of the X server over the
    // toolkit's own connection, so after everything the panel has asked of the server.
    static QPoint windowOrigin(const QWidget &panel)
    {
        xcb_connection_t *connection = x11Connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
            xcb_translate_coordinates_reply(connection,
                xcb_translate_coordinates(connection, xcb_window_t(panel.winId()), root, 0, 0),
                nullptr),
            &std::free);
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
    }

    // What the screen shows of the panel now, read back from the server.
    static QImage onScreen(const QWidget &panel)
    {
        const QPoint origin = windowOrigin(panel);
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), panel.width(), panel.height())
            .toImage();
    }

    // Where the panel belongs for its size: the bottom centre of the screen's usable area.
    static QPoint place(const QWidget &panel)
    {
        return PanelPlacement::bottomCentre(
            QGuiApplication::primaryScreen()->availableGeometry(), panel.size());
    }

    // Runs the event loop until the panel is shown where it belongs and has painted.
    static bool settle(const FloatingPanel &panel)
    {
        const bool placed = processEventsUntil([&] {
            return panel.windowHandle()->isExposed() && windowOrigin(panel) == place(panel);
        });
        processPendingEvents();
        return placed;
    }

    // While it lives the X server serves this process alone: nothing else (the window manager
    // neither) acts between what the program asks of the server and what the test reads back.
    class ServerHeld
    {
    public:
        ServerHeld() : connection(x11Connection())
        {
            xcb_grab_server(connection);
            xcb_flush(connection);
        }
        ~ServerHeld()
        {
            xcb_ungrab_server(connection);
            xcb_flush(connection);
        }
        ServerHeld(const ServerHeld &) = delete;
        ServerHeld &operator=(const ServerHeld &) = delete;

    private:
        xcb_connection_t *connection;
    };

    // The windows the window manager frames, shown on the screen, bottom to top.
    static QList<xcb_window_t> framesBottomToTop()
    {
        xcb_connection_t *connection = x11Connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr),
            &std::free);
        QList<xcb_window_t> frames;
        if (!tree)
            return frames;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
            const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)>
                attributes(xcb_get_window_attributes_reply(connection,
                               xcb_get_window_attributes(connection, children[index]), nullptr),
                    &std::free);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && !attributes->override_redirect)
                frames.append(children[index]);
        }
        return frames;
    }

    // The windows shown on the screen, bottom to top.
    static QList<xcb_window_t> shownBottomToTop()
    {
        xcb_connection_t *connection = x11Connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr),
            &std::free);
        if (!tree)
            return {};
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        return QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    }

    // The root's child that holds `window`: its frame, or the window itself.
    static xcb_window_t topLevel(const QWidget &widget)
    {
        xcb_connection_t *connection = x11Connection();
        auto window = xcb_window_t(widget.winId());
        for (;;) {
            const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
                &std::free);
            if (!tree || tree->parent == tree->root)
                return window;
            window = tree->parent;
        }
    }

    static xcb_connection_t *x11Connection()
    {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }

    X11PanelDesktop desktop;
    std::unique_ptr<AppModel> model;
};

TEST_F(VoiceBarTransitionDesktopTest, TranslationListeningToTranslatingShowsEveryStepWhole)
{
    VoiceBarWindowController controller(*model, desktop, clock);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    controller.pointerLocation = [area] { return area.center(); };
    FloatingPanel &panel = controller.panel();
    DictationState &state = dictation->state();
    state.setActiveTranslationTarget(TranslationTargetLanguage::german);
    state.setPhase(DictationPhase::listening());
    controller.showVoiceBar();
    clock.advance(200ms);
    state.setAudioLevel(0.6);
    ASSERT_TRUE(settle(panel));
    EXPECT_TRUE(matchesReferenceScreenshot(
        onScreen(panel), u"Panels/Screenshots"_s, u"voice-bar-translation-1-listening"_s));

    // The finish's steps, in the order the dictation road takes them; each one's first picture
    // on the screen is already its whole picture, at its place: the new size, place, shape and
    // picture reach the screen together, with no other client's turn between them.
    struct Step
    {
        const char *name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"voice-bar-translation-2-processing-step",
            [&] { state.setProcessingStep(DictationProcessingStep::translating); }},
        {"voice-bar-translation-3-finishing", [&] { state.setPhase(DictationPhase::finishing()); }},
        {"voice-bar-translation-4-level-reset", [&] { state.setAudioLevel(0); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const QString name = QString::fromLatin1(step.name);
        {
            const ServerHeld alone;
            step.change();
            EXPECT_EQ(windowOrigin(panel), place(panel)) << "where the first picture stands";
            EXPECT_TRUE(matchesReferenceScreenshot(onScreen(panel), u"Panels/Screenshots"_s, name))
                << "the first picture the screen shows";
        }
        ASSERT_TRUE(settle(panel));
        EXPECT_TRUE(matchesReferenceScreenshot(onScreen(panel), u"Panels/Screenshots"_s, name));
    }

    // The band sweeps on, frame by frame.
    clock.advance(FrameTicker::interval * 12);
    processPendingEvents();
    EXPECT_TRUE(matchesReferenceScreenshot(
        onScreen(panel), u"Panels/Screenshots"_s, u"voice-bar-translation-5-band-moves"_s));
}

TEST_F(VoiceBarTransitionDesktopTest, TheBarStaysAboveAWindowThatComesForward)
{
    VoiceBarWindowController controller(*model, desktop, clock);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    controller.pointerLocation = [area] { return area.center(); };
    dictation->state().setPhase(DictationPhase::listening());
    controller.showVoiceBar();
    ASSERT_TRUE(settle(controller.panel()));

    // Another window comes forward over the bar's place and takes the focus.
    QWidget other;
    other.setWindowTitle(u"Other"_s);
    other.setGeometry(area.adjusted(0, area.height() / 2, 0, 0));
    other.show();
    other.raise();
    ASSERT_TRUE(activateAndWait(other));
    const xcb_window_t bar = topLevel(controller.panel());
    // Until the window manager has raised it: no window it frames but the bar's stands above.
    ASSERT_TRUE(processEventsUntil([&] {
        const QList<xcb_window_t> frames = framesBottomToTop();
        const qsizetype index = frames.indexOf(topLevel(other));
        return other.isActiveWindow() && index >= 0
            && std::all_of(frames.begin() + index + 1, frames.end(),
                [bar](xcb_window_t above) { return above == bar; });
    }));
    const QList<xcb_window_t> shown = shownBottomToTop();
    EXPECT_GT(shown.indexOf(bar), shown.indexOf(topLevel(other)));
}

} // namespace
