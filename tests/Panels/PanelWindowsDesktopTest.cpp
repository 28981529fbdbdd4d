/*
 * Drives the voice bar and the copy panel as real windows on a headless X11 display, with time
 * moved by hand and fakes in place of devices and services. A test builds a controller, changes
 * the model or calls show and hide, and then looks at the window, its widgets, the pixels on
 * screen or the accessibility tree. Two kinds of waiting are kept apart: clock.advance moves fades
 * and frames on, while processEventsUntil waits for the X server, the accessibility bus or queued
 * work. The Ask tests extend the common fixture with a signed-in model and a selected text.
 */
#include "Fakes/AppModelFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakePanelDesktop.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Fakes/TextFieldProcess.h"
#include "Localization/L10n.h"
#include "Panels/AskBar.h"
#include "Panels/AudioWaveform.h"
#include "Panels/FloatingPanel.h"
#include "Panels/FrameTicker.h"
#include "Panels/ListeningPill.h"
#include "Panels/PanelPlacement.h"
#include "Panels/ProcessingPill.h"
#include "Panels/TranscriptResultView.h"
#include "Panels/TranscriptResultWindowController.h"
#include "Panels/VoiceBarCircleButton.h"
#include "Panels/VoiceBarView.h"
#include "Panels/VoiceBarWindowController.h"
#include "Platform/Linux/EwmhWorkspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Phase = DictationPhase::Kind;

class PanelWindowsDesktopTest : public AppModelFixture
{
protected:
    // GTEST_SKIP returns from this function before the model is made, so in a skipped run `model`
    // stays null. A derived SetUp has to check IsSkipped() before it goes on.
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        model = makeModel();
    }

    // Asked anew on each call, because one test changes the size of the screen while it runs.
    QRect usableArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    FakePanelDesktop desktop;
    // Controllers take a reference to it and are locals of the tests, so they are gone before the
    // model is. A derived fixture may replace it, but only before a controller exists.
    std::unique_ptr<AppModel> model;
};

TEST_F(PanelWindowsDesktopTest, VoiceBarFadesAndAStaleFadeOutNeverRemovesABarShownAgain)
{
    VoiceBarWindowController controller(*model, desktop, clock);
    FloatingPanel &panel = controller.panel();
    setPhase(DictationPhase::connecting());
    EXPECT_FALSE(controller.view().isAnimating()) << "nothing moves while hidden";

    controller.hideVoiceBar();
    EXPECT_EQ(controller.visibilityGeneration(), 1) << "a hide while hidden only counts";
    EXPECT_FALSE(panel.isVisible());

    controller.showVoiceBar();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowOpacity(), 0.0);
    // At 80 ms the fade-in is under way and at 180 ms it is complete, which also shows that the
    // bar starts fully transparent and does not jump.
    clock.advance(80ms);
    EXPECT_GT(panel.windowOpacity(), 0.0);
    EXPECT_LT(panel.windowOpacity(), 1.0);
    clock.advance(100ms);
    EXPECT_EQ(panel.windowOpacity(), 1.0);
    EXPECT_EQ(desktop.keptOnAllDesktops, 1);

    controller.hideVoiceBar();
    // 100 ms lies inside the fade-out, so the next show meets a half-faded bar. The 300 ms after
    // it pass the moment at which the old fade-out would have removed the window.
    clock.advance(100ms);
    controller.showVoiceBar();
    clock.advance(300ms);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowOpacity(), 1.0);
    // Each hide and each show adds one, whether or not it changed anything on screen: hide, show,
    // hide, show make 4. A fade-out that belongs to a lower number is out of date.
    EXPECT_EQ(controller.visibilityGeneration(), 4);

    controller.hideVoiceBar();
    // The two steps close in on the end of the fade-out: the bar is still there at 139 ms and gone
    // at 141 ms.
    clock.advance(139ms);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(controller.view().isAnimating());
    clock.advance(2ms);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(controller.view().isAnimating());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // Qt forgets a filter object that is destroyed, so a counter may go before the widget it
    // watches.
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        paints += event->type() == QEvent::Paint;
        // False passes the event on, so the widget still paints and counting does not change what
        // is shown.
        return false;
    }
};

// The colours of an image's pixels as stored, without their opacity: what the display shows of a
// window, which it reads without compositing.
QList<QRgb> storedColours(const QImage &image)
{
    // In the premultiplied format a colour is already scaled by its opacity: full red at half
    // opacity is stored as a red of about 128. That stored value is what appears when the opacity
    // is ignored. Images without opacity are taken as they are.
    const QImage stored = image.format() == QImage::Format_RGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QList<QRgb> colours;
    for (int y = 0; y < stored.height(); ++y) {
        // Both formats store 32 bits per pixel, which is what makes reading the line as QRgb
        // values valid.
        const auto *line = reinterpret_cast<const QRgb *>(stored.constScanLine(y));
        // The mask drops the top byte, which is opacity in one format and filler in the other, so
        // that images of both kinds can be compared: 0x80402010 becomes 0x00402010.
        for (int x = 0; x < stored.width(); ++x)
            colours.append(line[x] & RGB_MASK);
    }
    return colours;
}

// The waveform moves on its own timeline while it shows, 30 frames a second whether levels
// arrive or not, each frame with the latest level. A frame goes to the screen without a widget's
// paint cycle, and nowhere but the waveform that shows: the Ask bar's hidden one draws nothing.
TEST_F(PanelWindowsDesktopTest, TheWaveformShowsThirtyFramesASecondOnScreenAndRepaintsNoWidget)
{
    VoiceBarWindowController controller(*model, desktop, clock);
    FloatingPanel &panel = controller.panel();
    setPhase(DictationPhase::listening());
    controller.showVoiceBar();
    clock.advance(200ms);
    // The Ask bar has a ListeningPill of its own, so the visibility check below confirms that the
    // waveform found is the one on show.
    auto *waveform = controller.view().findChild<ListeningPill *>()->findChild<AudioWaveform *>();
    ASSERT_NE(waveform, nullptr);
    ASSERT_TRUE(waveform->isVisible());
    // Until the window is exposed it has no contents on the X server that could be compared.
    ASSERT_TRUE(processEventsUntil([&] { return panel.windowHandle()->isExposed(); }));
    processPendingEvents();
    // Reads the window's pixels back from the display, so it sees what really arrived there.
    const auto onScreen = [&] {
        return storedColours(panel.screen()->grabWindow(panel.winId()).toImage());
    };
    // Renders the widgets afresh into an image: the picture that the screen ought to show at this
    // moment. Doing so sends paint events to the widgets.
    const auto drawn = [&] { return storedColours(panel.grab().toImage()); };
    ASSERT_EQ(onScreen(), drawn());
    PaintCounter frames(*waveform);
    PaintCounter pill(*controller.view().findChild<ListeningPill *>());
    PaintCounter bar(controller.view());
    const auto paints = [&] { return frames.paints + pill.paints + bar.paints; };

    QList<QRgb> previous = onScreen();
    int changedFrames = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        // Read again for each frame, because drawn() causes paint events of its own. For the same
        // reason the count is compared before drawn() is called; the other way round the check
        // would fail on the test's own rendering.
        const int paintsBefore = paints();
        clock.advance(FrameTicker::interval);
        ASSERT_EQ(paints(), paintsBefore) << "frame " << frame;
        const QList<QRgb> shown = onScreen();
        ASSERT_EQ(shown, drawn()) << "frame " << frame;
        // Adds 1 when the picture differs from the one before. A comparison with drawn() alone
        // would also pass for a waveform that stands still.
        changedFrames += shown != previous;
        previous = shown;
    }
    // 25 of 30 leaves room for up to five frames that happen to look like the one before.
    EXPECT_GE(changedFrames, 25) << "no level, still a new frame every 1/30 s";

    // Levels faster than frames are drawn with the next frame, not each on its own.
    for (int level = 0; level < 5; ++level) {
        // The levels 0.0 to 0.4 arrive while the clock stands still, so no frame is due and the
        // screen has to keep the last picture even though events are processed.
        dictation->state().setAudioLevel(0.1 * level);
        processPendingEvents();
    }
    EXPECT_EQ(onScreen(), previous);
    const int paintsBefore = paints();
    clock.advance(FrameTicker::interval);
    EXPECT_EQ(paints(), paintsBefore);
    EXPECT_EQ(onScreen(), drawn());

    controller.hideVoiceBar();
    clock.advance(200ms);
    processPendingEvents();
    EXPECT_FALSE(controller.view().isAnimating()) << "hidden, no timeline runs";
}

// Frames reach only the waveform that shows, and only where it shows: a hidden waveform on the
// same ticker draws nothing, and a widget laid over part of a shown one keeps its pixels, on
// screen and in the window's backing store, which an exposure of the window shows.
TEST_F(PanelWindowsDesktopTest, FramesReachOnlyTheWaveformThatShowsWhereItShows)
{
    // The uncovered round shows that frames arrive correctly at all; the covered one repeats it
    // with a widget in the way.
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered ? "partly covered" : "uncovered");
        // Declared before the window, so it outlives the waveforms that are the window's children
        // and refer to it. Here the test starts it by hand, without a voice bar.
        FrameTicker ticker(clock);
        QWidget window;
        window.setFixedSize(120, 40);
        auto *shown = new AudioWaveform(ticker, &window);
        shown->move(8, 7);
        auto *hidden = new AudioWaveform(ticker, &window);
        hidden->move(66, 7);
        hidden->hide();
        if (covered) {
            auto *cover = new QWidget(&window);
            // Without this a plain child widget paints no background, and the waveform would show
            // through it.
            cover->setAutoFillBackground(true);
            cover->setPalette(QPalette(Qt::red));
            // Covers x from 30 to 59 over the window's full height. The cover is created after the
            // waveforms and therefore lies above them; the point checked below, (40, 20), is
            // inside it.
            cover->setGeometry(30, 0, 30, 40);
        }
        window.show();
        ASSERT_TRUE(processEventsUntil([&] { return window.windowHandle()->isExposed(); }));
        processPendingEvents();
        // Started only after the first ordinary painting has reached the screen, so the frames
        // that follow are the ticker's.
        ticker.setRunning(true);
        for (int frame = 1; frame <= 5; ++frame) {
            clock.advance(FrameTicker::interval);
            const QImage onScreen = window.screen()->grabWindow(window.winId()).toImage();
            // A fresh rendering leaves out the hidden waveform and puts the cover on top, so this
            // one comparison catches a frame drawn in either wrong place.
            ASSERT_EQ(storedColours(onScreen), storedColours(window.grab().toImage()))
                << "frame " << frame;
            if (!covered)
                continue;
            ASSERT_EQ(onScreen.pixelColor(40, 20), QColor(Qt::red)) << "frame " << frame;
            // With raster painting the backing store draws into a QImage. The cast gives null for
            // another kind of device, and the assertion then stops the test before the pointer is
            // used.
            const auto *stored = dynamic_cast<QImage *>(window.backingStore()->paintDevice());
            ASSERT_NE(stored, nullptr);
            ASSERT_EQ(stored->pixelColor(40, 20), QColor(Qt::red)) << "frame " << frame;
        }
    }
}

TEST_F(PanelWindowsDesktopTest, WithoutCompositingTheBarShowsAndHidesAtOnce)
{
    // Set before the controller is built, so that it meets a desktop without compositing from the
    // start.
    desktop.compositing = false;
    VoiceBarWindowController controller(*model, desktop, clock);
    setPhase(DictationPhase::inserted());
    controller.showVoiceBar();
    EXPECT_EQ(controller.panel().windowOpacity(), 1.0);
    EXPECT_FALSE(controller.panel().mask().isEmpty()) << "the badge is cut out of the window";
    // The panel is 60 wide in this phase, so a narrower mask shows that the shape is that of the
    // badge and not of the whole window.
    EXPECT_LT(controller.panel().mask().boundingRect().width(), 60);
    controller.hideVoiceBar();
    // No time passes: this only lets the clock run what is due already, so a hide that still faded
    // would leave the window visible.
    clock.advance(0ms);
    EXPECT_FALSE(controller.panel().isVisible());
}

TEST_F(PanelWindowsDesktopTest, VoiceBarSizeFollowsTheModelAndStandsAtTheBottomCentre)
{
    VoiceBarWindowController controller(*model, desktop, clock);
    // The pointer decides on which screen the bar stands, so it is fixed here and does not depend
    // on the real one.
    controller.pointerLocation = [this] { return usableArea().center(); };
    FloatingPanel &panel = controller.panel();
    // The size before any session has begun; the phases set below each bring their own.
    EXPECT_EQ(panel.size(), QSize(132, 50));

    setPhase(DictationPhase::connecting());
    EXPECT_EQ(panel.size(), QSize(108, 50)) << "resized while hidden";
    controller.showVoiceBar();
    setPhase(DictationPhase::failed(u"No speech was heard."_s));
    EXPECT_EQ(panel.size(), QSize(372, 58));
    const QRect area = usableArea();
    EXPECT_EQ(panel.geometry().center().x(), area.center().x());
    // QRect::bottom() is the last row inside the rectangle. An area of 1080 rows that starts at 0
    // ends at row 1079, so the panel ends at 1078 and one row stays free below it.
    EXPECT_EQ(panel.geometry().bottom(), area.bottom() - 1);

    controller.pointerLocation = [] { return QPoint(-5000, -5000); };
    setPhase(DictationPhase::inserted());
    EXPECT_EQ(panel.size(), QSize(60, 50));
    EXPECT_EQ(panel.geometry().bottom(), area.bottom() - 1) << "outside every screen: the primary";
}

// What the bar paints itself (the failure, the audio-device notice, the check mark) a screen
// reader finds on the accessibility bus under its text.
TEST_F(PanelWindowsDesktopTest, ThePaintedFailureNoticeAndCheckMarkCarryTheirTexts)
{
    // Takes effect at model->start() near the end of the test, which is where monitoring is
    // attempted.
    inputDevices->monitoringSucceeds = false;
    VoiceBarWindowController controller(*model, desktop, clock);
    controller.showVoiceBar();
    clock.advance(200ms);
    // Reads the whole tree again on each call. A tree that cannot be read gives an empty list, so
    // a wait for a text tries again instead of failing at once.
    const auto names = [] {
        QStringList found;
        if (const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree()) {
            for (const AccessibilityBusNode *node : tree->all())
                found.append(node->name);
        }
        return found;
    };

    const QString failure = u"No speech was heard."_s;
    setPhase(DictationPhase::failed(failure));
    // Waits instead of checking once, because the names come from the accessibility bus, which
    // follows the widgets with a delay.
    EXPECT_TRUE(processEventsUntil([&] { return names().contains(failure); }));
    setPhase(DictationPhase::inserted());
    EXPECT_TRUE(processEventsUntil(
        [&] { return names().contains(L10n::string(u"dictation.status.inserted")); }));
    setPhase(DictationPhase::idle());
    EXPECT_TRUE(processEventsUntil([&] {
        return !names().contains(L10n::string(u"dictation.status.inserted"));
    })) << "what is no longer shown is no longer named";
    // Starting without device monitoring shows that failure as the bar's notice.
    model->start();
    const QString notice = L10n::string(u"error.audio.device_monitoring_failed");
    // Checked in the model first, so that a failure of the wait below points to the accessible
    // name and not to the notice itself.
    ASSERT_EQ(model->audioNotices().audioDeviceNotice(), notice);
    EXPECT_TRUE(processEventsUntil([&] { return names().contains(notice); }));
}

// The headless X server's one output, switched to a mode of `size` with xrandr as a display
// change does; a mode of that size is added first unless it is the output's own "WxH".
void setXScreenMode(QSize size, bool addMode)
{
    const QString xrandr = u"xrandr"_s;
    QString mode = u"%1x%2"_s.arg(size.width()).arg(size.height());
    if (addMode) {
        // The prefix keeps the added mode apart from the output's own modes, which are named by
        // their size alone.
        mode = u"quillo-"_s + mode;
        const int w = size.width();
        const int h = size.height();
        QStringList line {u"--newmode"_s, mode, u"60"_s};
        // For each axis xrandr takes the visible size, the start and end of the sync pulse and the
        // total, in rising order. For 1024x768 this gives 1024 1072 1176 1328 and 768 771 777 795.
        for (const int value : {w, w + 48, w + 152, w + 304, h, h + 3, h + 9, h + 27})
            line.append(QString::number(value));
        QProcess::execute(xrandr, line);
        QProcess::execute(xrandr, {u"--addmode"_s, u"screen"_s, mode});
    }
    // Nothing is reported back, so the caller has to wait until the screen has the new size before
    // it relies on it.
    QProcess::execute(xrandr, {u"--output"_s, u"screen"_s, u"--mode"_s, mode});
}

// The bar bypasses the window manager, so nothing else moves it when the display shrinks under
// it: it is placed again at the bottom centre of what is left, and only while it shows.
TEST_F(PanelWindowsDesktopTest, AShownBarIsPlacedAgainWhenItsScreenChangesSize)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize original = screen->geometry().size();
    // Multiplies before dividing, as this is integer arithmetic: 1280x800 becomes 1024x640, while
    // 4 / 5 alone would be 0.
    const QSize smaller(original.width() * 4 / 5, original.height() * 4 / 5);
    VoiceBarWindowController controller(*model, desktop, clock);
    // The top left corner still belongs to the screen after it has shrunk, so the pointer keeps
    // selecting the same screen.
    controller.pointerLocation = [this] { return usableArea().topLeft(); };
    FloatingPanel &panel = controller.panel();
    setPhase(DictationPhase::listening());
    controller.showVoiceBar();
    clock.advance(200ms);
    ASSERT_EQ(panel.geometry().bottom(), usableArea().bottom() - 1);

    setXScreenMode(smaller, true);
    // Kept in a variable and asserted only after the original mode is back. An assertion here
    // would leave the test with the small screen still set for the tests after it.
    const bool shrunk = processEventsUntil([&] { return screen->geometry().size() == smaller; });
    if (shrunk)
        processPendingEvents();
    // Both are recorded while the screen is small, because the checks run after it has been
    // restored.
    const QRect shrunkArea = usableArea();
    const QRect shrunkPlace = panel.geometry();
    // Hidden before the size is restored, so the change back happens to a hidden bar; the last
    // check of the test relies on that.
    controller.hideVoiceBar();
    clock.advance(200ms);
    setXScreenMode(original, false);
    ASSERT_TRUE(shrunk) << "the screen never reached " << smaller.width() << "x"
                        << smaller.height();
    EXPECT_EQ(shrunkPlace.bottom(), shrunkArea.bottom() - 1);
    EXPECT_EQ(shrunkPlace.center().x(), shrunkArea.center().x());

    // Hidden, it stays where it was: the next show places it.
    ASSERT_TRUE(processEventsUntil([&] { return screen->geometry().size() == original; }));
    processPendingEvents();
    EXPECT_EQ(panel.geometry(), shrunkPlace);
}

// An Ask session through the model, with Ask switched on, the consent given and "hello" selected.
class AskVoiceBarDesktopTest : public PanelWindowsDesktopTest
{
protected:
    // The skip in the base class only returns from the base's SetUp, so without the check this one
    // would carry on and prepare a session without a desktop.
    void SetUp() override
    {
        PanelWindowsDesktopTest::SetUp();
        if (IsSkipped())
            return;
        askAnythingEnabled = true;
        keychain->token = u"stored-token"_s;
        ASSERT_TRUE(preferences.set(u"askAnythingDataConsentVersion", qint64(1)));
        askSelection->context = {u"hello"_s, AskSelectionContext::Availability::selected, {}};
        // Replaces the base fixture's model, which was made before the consent, the token and the
        // selection were in place.
        model = makeModel();
        startSignedIn(*model);
    }

    // Searches at any depth; an empty name matches any child of the type. A missing child is
    // reported and null is returned, because ASSERT can be used only in functions that return
    // void.
    template<typename T>
    static T *child(const QWidget &parent, const QString &name = {})
    {
        T *found = parent.findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
};

TEST_F(AskVoiceBarDesktopTest, TheAskBarFollowsTheSessionAndItsButtonsCancelAndFinish)
{
    VoiceBarWindowController controller(*model, desktop, clock);
    const AskBar &bar = *child<AskBar>(controller.view());
    const ProcessingPill &status = *child<ProcessingPill>(bar);
    const QLabel &selection = *child<QLabel>(bar, u"voice.askSelection"_s);
    const QLabel &title = *child<QLabel>(bar, u"voice.askTitle"_s);

    driveSession(*model, Phase::connecting, ShortcutAction::askAnything);
    controller.showVoiceBar();
    EXPECT_EQ(controller.panel().size(), QSize(376, 88));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(status.text(), L10n::string(u"ask.connecting"));
    EXPECT_TRUE(selection.isVisible());
    // "hello" has five characters, hence the "5" in the line.
    EXPECT_EQ(selection.text(), L10n::format(u"ask.selection.count", {u"5"_s}));
    // While connecting the status word is shown and the title is not; once the session listens, it
    // is the other way round.
    EXPECT_FALSE(title.isVisible());
    auto *cancel = child<VoiceBarCircleButton>(bar, u"voice.askCancel"_s);
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->accessibleName(), L10n::string(u"ask.cancel"));
    cancel->click();
    ASSERT_TRUE(
        processEventsUntil([&] { return model->dictationState().phase().kind() == Phase::idle; }));
    EXPECT_FALSE(bar.isVisible());
    // The cancelled start ends a turn later; only then may the next session begin.
    ASSERT_TRUE(processEventsUntil([&] { return model->canChangeSettings(); }));

    driveSession(*model, Phase::listening, ShortcutAction::askAnything);
    EXPECT_TRUE(title.isVisible());
    EXPECT_EQ(title.text(), L10n::string(u"ask.title"));
    EXPECT_FALSE(status.isVisible());
    EXPECT_TRUE(selection.isVisible());
    // The pill's second button finishes and its first one cancels. value() gives null for an index
    // out of range, which the next line catches.
    auto *finish = child<ListeningPill>(bar)->findChildren<QAbstractButton *>().value(1);
    ASSERT_NE(finish, nullptr);
    clock.advance(1s);
    finish->click();
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->dictationState().phase().kind() == Phase::finishing; }));
    // As wide as while connecting but 66 high instead of 88, now that the selection line is not
    // shown.
    EXPECT_EQ(controller.panel().size(), QSize(376, 66));
    EXPECT_EQ(status.text(), L10n::string(u"ask.finalizing"));
    EXPECT_FALSE(selection.isVisible()) << "no selection line while finishing";

    // The instruction goes to the backend: the status word says the answer is being written.
    clients.made.back()->finishReply.resolve(RealtimeTranscript {u"Shorten it"_s, std::nullopt});
    // The reply is left open, which holds the session at the stage where the answer is being
    // generated until the text has been checked.
    ASSERT_TRUE(processEventsUntil([&] { return askGenerator->reply.isWaiting(); }));
    EXPECT_EQ(status.text(), L10n::string(u"ask.generating"));
    // Ends the session whose reply is still open, so that the test does not leave it running when
    // the fixture is taken down.
    model->cancelDictation();
    processPendingEvents();
}

TEST_F(PanelWindowsDesktopTest, ClickingTheBarLeavesTheOtherApplicationsFieldFocused)
{
    // The field belongs to a separate process, because the point is the focus of another
    // application; a field in this one could not show that it is kept.
    TextFieldProcess field({});
    ASSERT_TRUE(field.start()) << field.failure().toStdString();
    VoiceBarWindowController controller(*model, desktop, clock);
    controller.pointerLocation = [this] { return usableArea().center(); };
    setPhase(DictationPhase::listening());
    controller.showVoiceBar();
    clock.advance(200ms);
    // Clicked only once the window manager has put it where it belongs.
    const QPoint origin = PanelPlacement::bottomCentre(usableArea(), controller.panel().size());
    // The handle is tested first, since a widget without a native window has none. A click sent
    // too early would miss the button, because its coordinates follow from the window's final
    // position.
    ASSERT_TRUE(processEventsUntil([&] {
        const QWindow *window = controller.panel().windowHandle();
        return window && window->isExposed() && window->position() == origin;
    }));

    auto *cancel = controller.view().findChildren<QAbstractButton *>().value(0);
    ASSERT_NE(cancel, nullptr);
    int cancels = 0;
    // Shows that the click reached the bar. Without this check the focus would also stay where it
    // was if the click had hit nothing.
    QObject::connect(&controller.view(), &VoiceBarView::cancelRequested, [&] { ++cancels; });
    // A connection of the test's own: the input goes through the X server like that of a real
    // mouse or keyboard, so the window manager's focus rules apply to it.
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const QPoint target = cancel->mapToGlobal(cancel->rect().center());
    // A screen number of -1 means the screen the pointer is on at present.
    XTestFakeMotionEvent(display, -1, target.x(), target.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // Sends the buffered requests and waits until the server has handled them; without it they
    // could stay in this connection's buffer.
    XSync(display, False);
    EXPECT_TRUE(processEventsUntil([&] { return cancels == 1; }));

    EwmhWorkspace workspace;
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->processId, field.processId());
    // Key codes depend on the keyboard layout, so the code for x is looked up on the running
    // server.
    const KeyCode x = XKeysymToKeycode(display, XStringToKeysym("x"));
    // The server gives the key to whichever window has the focus. The x arriving in the field
    // proves the keyboard focus itself, beyond what the workspace says about the frontmost
    // application.
    XTestFakeKeyEvent(display, x, True, CurrentTime);
    XTestFakeKeyEvent(display, x, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(field
                    .waitFor(u"text"_s,
                        [](const QJsonObject &report) {
                            return report.value(u"text"_s).toString().contains(u'x');
                        })
                    .has_value());
}

// A result with nothing special about it: the history entry is saved, and there is no processing
// error, delivery message or session.
TranscriptResultPresentation result(const QString &text)
{
    return {{text, {}, {}}, HistorySaveResult::persisted, {}, {}};
}

TEST_F(PanelWindowsDesktopTest, CopyPanelIsAtLeast122HighAndCentredUnderThePointer)
{
    QStringList clipboard;
    TranscriptResultWindowController controller(desktop, clock, [&](const QString &text) {
        clipboard.append(text);
        return true;
    });
    controller.pointerLocation = [this] { return usableArea().center(); };
    controller.showResultPanel(result(u"Short."_s));
    ASSERT_NE(controller.view(), nullptr);
    // Remembered as a number, because the next showing replaces the view and resizes the panel.
    const int shortHeight = controller.panel().height();
    EXPECT_EQ(controller.panel().width(), 360);
    EXPECT_EQ(shortHeight, std::max(controller.view()->fittingHeight(), 122));
    // Centres are whole numbers, so an odd and an even height can differ by a pixel even when the
    // panel is centred.
    EXPECT_LE(std::abs(controller.panel().geometry().center().y() - usableArea().center().y()), 1);
    EXPECT_LE(std::abs(controller.panel().geometry().center().x() - usableArea().center().x()), 1);

    TranscriptResultPresentation tall = result(u"A longer result."_s);
    tall.deliveryFailureMessage = u"The field is read-only, and the reason why is explained at "
                                  u"some length so that it takes several lines in the panel."_s;
    tall.historySaveResult = HistorySaveResult::failed;
    controller.showResultPanel(tall);
    ASSERT_NE(controller.view(), nullptr);
    EXPECT_GT(controller.panel().height(), shortHeight);
    // Needs no minimum of 122 in the comparison: the height is greater than shortHeight, which is
    // at least 122 already.
    EXPECT_EQ(controller.panel().height(), controller.view()->fittingHeight());
}

// A result delivered while its history entry waited for the recording says nothing of the
// history until the entry is saved; then only what became of that session's entry shows.
TEST_F(PanelWindowsDesktopTest, CopyPanelShowsAnEntrySavedAfterTheResultOnlyOnceItsFateIsKnown)
{
    TranscriptResultWindowController controller(desktop, clock, [](const QString &) {
        return true;
    });
    const QUuid session = QUuid::createUuid();
    TranscriptResultPresentation pending = result(u"Saved later."_s);
    // No value means that the outcome is not known yet, which differs from a save that failed.
    pending.historySaveResult = std::nullopt;
    pending.sessionID = session;
    controller.showResultPanel(pending);
    clock.advance(200ms);
    ASSERT_NE(controller.view(), nullptr);
    // Looks the label up in the current view on each call, because a later showResultPanel
    // replaces the view and the old label with it.
    const auto historyLine = [&] {
        return controller.view()->findChild<QLabel *>(u"transcript_result.history_not_saved"_s);
    };
    ASSERT_NE(historyLine(), nullptr);
    // isVisibleTo asks whether the label itself is hidden within the view, regardless of whether
    // the panel is on screen.
    EXPECT_FALSE(historyLine()->isVisibleTo(controller.view()));
    const int pendingHeight = controller.view()->fittingHeight();

    controller.settleHistorySave(QUuid::createUuid(), HistorySaveResult::failed);
    EXPECT_FALSE(historyLine()->isVisibleTo(controller.view())) << "another session's entry";

    controller.settleHistorySave(session, HistorySaveResult::failed);
    EXPECT_TRUE(historyLine()->isVisibleTo(controller.view()));
    EXPECT_EQ(historyLine()->text(), u"This result was not saved to your history."_s);
    EXPECT_GT(controller.view()->fittingHeight(), pendingHeight);
    // The added line makes the view taller, and the panel has to follow without being shown again.
    EXPECT_EQ(controller.panel().height(), std::max(controller.view()->fittingHeight(), 122));

    // A result whose entry was saved at delivery keeps what it said.
    TranscriptResultPresentation saved = result(u"Saved at once."_s);
    saved.sessionID = session;
    controller.showResultPanel(saved);
    // The session matches this time, but the result already came with a saved entry, so the late
    // failure must not change it.
    controller.settleHistorySave(session, HistorySaveResult::failed);
    EXPECT_FALSE(historyLine()->isVisibleTo(controller.view()));
}

TEST_F(PanelWindowsDesktopTest, ACopyFromAShowingThatIsNoLongerCurrentWritesNothing)
{
    QStringList clipboard;
    TranscriptResultWindowController controller(desktop, clock, [&](const QString &text) {
        clipboard.append(text);
        return true;
    });
    const QString text = u"The whole text, longer than the two lines the panel shows of it."_s;
    controller.showResultPanel(result(text));
    clock.advance(200ms);
    // Turns null when the view is deleted, which the last check uses; a plain pointer would dangle
    // there.
    QPointer<TranscriptResultView> view = controller.view();
    ASSERT_TRUE(view);

    // False copies without closing the panel afterwards, true does both.
    view->copyResult(false);
    EXPECT_EQ(clipboard, QStringList {text});
    EXPECT_TRUE(view->copyState().copied);

    controller.hideResultPanel();
    // 60 ms lies inside the fade-out: the view still exists and can be clicked, although its
    // showing has ended.
    clock.advance(60ms);
    ASSERT_TRUE(view);
    view->copyResult(false);
    EXPECT_EQ(clipboard, QStringList {text}) << "untouched during the fade-out";
    EXPECT_TRUE(view->copyState().copyFailed);
    // Together with the 60 ms above this makes 160 ms, which is past the end of the fade-out.
    clock.advance(100ms);
    EXPECT_FALSE(controller.panel().isVisible());
    // The view is deleted through the event loop, so the pointer becomes null only after the
    // pending events have run.
    processPendingEvents();
    EXPECT_FALSE(view) << "the content goes with the completed hide";
}

TEST_F(PanelWindowsDesktopTest, CopyAndCloseHidesOnlyWhileItsShowingIsCurrent)
{
    QStringList clipboard;
    TranscriptResultWindowController controller(desktop, clock, [&](const QString &text) {
        clipboard.append(text);
        return true;
    });
    // The second result replaces the first while the first view is kept in a pointer, as if a
    // click on the old content came late.
    controller.showResultPanel(result(u"first"_s));
    QPointer<TranscriptResultView> first = controller.view();
    controller.showResultPanel(result(u"second"_s));
    clock.advance(200ms);
    ASSERT_TRUE(first);
    // Asks for copy and close from the outdated view; both have to be refused, since the panel now
    // shows another result.
    first->copyResult(true);
    clock.advance(200ms);
    EXPECT_TRUE(controller.panel().isVisible()) << "an earlier view closes nothing";
    EXPECT_TRUE(clipboard.isEmpty());

    controller.view()->copyResult(true);
    EXPECT_EQ(clipboard, QStringList {u"second"_s});
    // The copy is written at once, whereas the panel still needs its fade-out to disappear.
    clock.advance(200ms);
    EXPECT_FALSE(controller.panel().isVisible());
}

TEST_F(PanelWindowsDesktopTest, AFailedCopyKeepsThePanelOpen)
{
    TranscriptResultWindowController controller(
        desktop, clock, [](const QString &) { return false; });
    controller.showResultPanel(result(u"text"_s));
    clock.advance(200ms);
    controller.view()->copyResult(true);
    // Long enough for a complete fade-out, so a close begun in spite of the failed copy would show
    // in the next check.
    clock.advance(200ms);
    EXPECT_TRUE(controller.panel().isVisible());
    EXPECT_TRUE(controller.view()->copyState().copyFailed);
    // The copy was asked to close the panel as well, so this shows that closing depends on the
    // copy's success.
    EXPECT_FALSE(controller.view()->copyState().closing);
}

} // namespace
