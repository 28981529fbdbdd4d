/*
 * Runs the controller against real windows and checks when the answer panel appears, where its
 * frame lands, what closes it and whether wrapped text is cut off. A test first puts a finished
 * exchange into the session with answer(), then calls controller.show(), which makes the panel
 * from that session. Window managers answer late, so frame positions are polled with
 * processEventsUntil() rather than read straight after a move. The session and the controller
 * share state throughout: closing the panel ends the exchange, while hiding it leaves the exchange
 * ready to be shown again.
 */
#include "Ask/AskPanel/AskResultWindowController.h"

#include "Ask/AskPanel/AskResultPanel.h"
#include "Ask/AskPanel/AskResultPanelGeometry.h"
#include "Ask/AskPanel/AskResultView.h"
#include "Ask/AskPanel/SafeMarkdownTextView.h"
#include "Ask/AskPanel/SafeMarkdownView.h"
#include "Ask/AskResult.h"
#include "Ask/Exchange/AskSession.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAskGenerator.h"
#include "Fakes/FakePanelDesktop.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Written as position, then size: a frame at 16,40 that is 480 wide and 300 high reads "16,40
// 480x300".
std::string described(const QRect &rect)
{
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " "
        + std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

// What a wrapping text view of the answer shows cut off: its lines that lie outside it, and the
// view itself where it reaches past the right edge of the answer's area (`area`, which scrolls
// only up and down). Empty when it shows all of its text.
std::string cutOff(const SafeMarkdownTextView &text, const QWidget &area)
{
    std::string faults;
    const QRect inArea(text.mapTo(&area, QPoint(0, 0)), text.size());
    // QRect::right() is the last pixel inside, one less than left plus width. A view at x 10 and
    // 500 wide ends at 509; in an area 500 wide, whose last pixel is 499, it reaches 509 - 500 + 1
    // = 10 px too far.
    if (inArea.right() > area.width() - 1)
        faults += " reaches " + std::to_string(inArea.right() - area.width() + 1)
            + " px past the area's right edge;";
    const QTextDocument &document = *text.document();
    const int width = text.viewport()->width();
    // Lines broken for another width are a fault even where they happen to fit, as the height was
    // then measured for the wrong number of lines. The document's width is fractional, so it is
    // rounded before the comparison.
    if (int(std::lround(document.textWidth())) != width)
        faults += " laid out " + std::to_string(document.textWidth()) + " px wide in a view "
            + std::to_string(width) + " px wide;";
    // The lines inside the view, which must be all of them: together its whole text.
    QStringList shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Line rectangles are relative to their block, so they need the block's place in the
        // document. No scroll offset is taken off: a line below the edge counts as hidden even if
        // scrolling could reach it.
        const QPointF at = document.documentLayout()->blockBoundingRect(block).topLeft();
        const QTextLayout &layout = *block.layout();
        QString blockShown;
        for (int index = 0; index < layout.lineCount(); ++index) {
            const QTextLine line = layout.lineAt(index);
            const QRectF rect = line.naturalTextRect().translated(at);
            // Text widths and heights are fractional while the viewport has whole pixels, so half
            // a pixel over the right or bottom edge still counts as inside.
            if (rect.left() >= 0 && rect.right() <= width + 0.5 && rect.top() >= 0
                && rect.bottom() <= text.viewport()->height() + 0.5)
                blockShown += block.text().mid(line.textStart(), line.textLength());
        }
        // Appended even when no line of the block is visible, so that the join keeps one line feed
        // between blocks. With the middle of three blocks hidden, "a", "b", "c" becomes "a\n\nc",
        // which differs from the document's text.
        shown.append(blockShown);
    }
    // A line separator stands for the line feed it reads as.
    if (shown.join(u'\n').replace(QChar::LineSeparator, u'\n') != document.toPlainText())
        faults += " shows \"" + shown.join(u'\n').left(80).toStdString() + "\"";
    return faults;
}

// The longest answer, of every block kind.
QString longestAnswer()
{
    const QString section = u"## Section\n\nA paragraph with *emphasis*, **strong text**, `inline "
                            u"code`, a [link](https://example.com/a?b=1)\nand ~~struck~~ words, "
                            u"with a soft break\nand raw <b>HTML</b>.\n\n- first item\n- second "
                            u"item with **bold**\n  1. nested\n  2. numbered\n\n> A quote that "
                            u"says something *important*.\n\n| Name | Value |\n|------|------:|\n"
                            u"| alpha | 1 |\n| beta | 2 |\n\n```cpp\nint main() { return 0; }\n"
                            u"```\n\n---\n\n"_s;
    QString answer;
    // Whole sections are added until the limit is reached or passed, and the cut then gives
    // exactly the maximum length. The last section may end in the middle of a construct. The text
    // is plain ASCII, so QString's UTF-16 units equal characters here.
    while (answer.size() < AskResult::maximumOutputLength)
        answer += section;
    answer.truncate(AskResult::maximumOutputLength);
    return answer;
}

class AskResultWindowControllerDesktopTest : public ::testing::Test
{
protected:
    AskResultWindowControllerDesktopTest()
    {
        // Pins the pointer to the centre of the primary screen, the one available() measures, so
        // the expected frames don't depend on where the real pointer happens to be.
        controller.pointerLocation
            = [] { return QGuiApplication::primaryScreen()->geometry().center(); };
    }

    // Leaves the session with a finished answer to a fixed question. Every call reuses exchangeID,
    // so a second call begins that same exchange again with new text.
    void answer(const QString &markdown = u"Because."_s)
    {
        session.begin(exchangeID, {u"text"_s, AskSelectionContext::Availability::selected, {}});
        RunningTask<bool> submitted(session.submit(u"Why?"_s, u"t"_s, u"en"_s, {}));
        // The reply has to be resolved before wait(): the submission is waiting for it, and
        // nothing else here would let it finish.
        generator->reply.resolve(AskResult {AskAction::answer, markdown, {}});
        submitted.wait();
    }

    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    void pressEscape()
    {
        // Sent straight to the panel, which therefore gets the key whether or not its window is
        // active. That lets a test see how the panel itself treats Escape without the focus.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(controller.panel(), &press);
        processPendingEvents();
    }

    std::shared_ptr<FakeAskGenerator> generator = std::make_shared<FakeAskGenerator>();
    AskSession session {generator};
    const QUuid exchangeID = QUuid::createUuid();
    InMemoryPasteboard pasteboard;
    FakeURLOpener opener;
    ManualClock clock;
    FakePanelDesktop desktop;
    // Declared last because it is built from the objects above it. Members are destroyed in
    // reverse order, so the controller goes before the session and the fakes it was given.
    AskResultWindowController controller {session, pasteboard, opener, clock, desktop};
};

TEST_F(AskResultWindowControllerDesktopTest, ShowsOnlyAnExchangeWithContent)
{
    controller.show();
    EXPECT_FALSE(controller.panel());
    // An exchange that has begun without a selection or a question has nothing to show yet, so the
    // panel isn't even created, just as with no exchange at all.
    session.begin(exchangeID, {});
    controller.show();
    EXPECT_FALSE(controller.panel());
    answer();
    controller.show();
    ASSERT_TRUE(controller.panel());
    EXPECT_TRUE(controller.panel()->isVisible());
    // The panel comes up without taking activation from the window the user is working in.
    EXPECT_FALSE(controller.panel()->isActiveWindow());
}

TEST_F(AskResultWindowControllerDesktopTest, EveryShowingIsCentredAgainAndMovesAreKeptInside)
{
    // The sizes and the margin are the frame's: the window manager's title bar stays on the
    // screen.
    answer();
    controller.show();
    AskResultPanel &panel = *controller.panel();
    // The frame differs from the window's own geometry once the window manager has added its
    // decorations. Without that condition the wait could end on a bare window, and the sizes below
    // would be taken too early.
    ASSERT_TRUE(processEventsUntil([&] {
        return panel.isVisible() && panel.frameGeometry() != panel.geometry()
            && panel.frameGeometry() == AskResultPanelGeometry::initialFrame(available());
    })) << "frame "
        << described(panel.frameGeometry()) << ", window " << described(panel.geometry());
    // The initial size covers the whole frame, so the title bar takes its height from the window
    // inside.
    EXPECT_LT(panel.height(), AskResultPanelGeometry::initialSize.height());

    struct Case
    {
        const char *name;
        QPoint moveTo;
        QPoint frameTopLeft;
    };
    const QRect area = available();
    const QSize size = panel.frameGeometry().size();
    // The margin is 16 px on each side, and a coordinate already inside it is kept: above the
    // screen, x stays at 100 and y goes from -60 to 16. At the other corner, with a last pixel of
    // 1919 and a frame 480 wide, the left edge is 1919 - 495 = 1424 and the frame ends at 1903, 16
    // px short.
    const Case cases[] = {
        {"into the top-left corner", area.topLeft() + QPoint(4, 2),
            area.topLeft() + QPoint(16, 16)},
        {"above the screen", QPoint(area.x() + 100, area.y() - 60),
            QPoint(area.x() + 100, area.y() + 16)},
        {"past the bottom-right corner", area.bottomRight(),
            area.bottomRight() - QPoint(size.width() + 15, size.height() + 15)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is moved, as the user drags it by its title bar.
        panel.move(c.moveTo);
        EXPECT_TRUE(processEventsUntil([&] {
            return panel.frameGeometry().topLeft() == c.frameTopLeft;
        })) << "frame "
            << described(panel.frameGeometry());
        // Keeping the frame inside must move it, never shrink it.
        EXPECT_EQ(panel.frameGeometry().size(), size);
    }

    // A size chosen by the user lasts until the panel is hidden. The next showing starts from the
    // initial frame again, with the same answer, because hide() doesn't end the exchange.
    panel.resize(700, 600);
    processPendingEvents();
    controller.hide();
    controller.show();
    EXPECT_TRUE(processEventsUntil([&] {
        return panel.frameGeometry() == AskResultPanelGeometry::initialFrame(available());
    })) << "frame "
        << described(panel.frameGeometry());
}

TEST_F(AskResultWindowControllerDesktopTest, EscapeClosesOnlyAPanelWithTheFocus)
{
    answer();
    controller.show();
    AskResultPanel &panel = *controller.panel();
    processEventsUntil([&] { return panel.isVisible(); });
    // The panel is visible but not active here, so the key must change nothing: the window stays
    // and the session keeps its exchange.
    pressEscape();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(session.id(), exchangeID);

    // Asserted, because if the window never became active the second Escape would be ignored and
    // the checks below would fail for the wrong reason.
    ASSERT_TRUE(activateAndWait(panel));
    pressEscape();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(session.id());
    EXPECT_FALSE(controller.view());
}

TEST_F(AskResultWindowControllerDesktopTest, TheCloseButtonOfAReplacedExchangeDoesNothing)
{
    answer();
    controller.show();
    AskResultView *view = controller.view();
    ASSERT_TRUE(view);
    // The view still belongs to the exchange it was made for, while the session has moved on to
    // another id. A close request from it must not hide the panel.
    session.begin(QUuid::createUuid(), {});
    Q_EMIT view->closeRequested();
    EXPECT_TRUE(controller.panel()->isVisible());

    answer();
    controller.show();
    QPushButton *close = nullptr;
    // Searched in a view fetched anew after the second show(), since the earlier pointer may be to
    // a view that has been replaced. The button is recognised by its localized label.
    for (QPushButton *button : controller.view()->findChildren<QPushButton *>()) {
        if (button->text() == L10n::string(u"ask.close"))
            close = button;
    }
    ASSERT_TRUE(close);
    close->click();
    processPendingEvents();
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_FALSE(session.id());
    EXPECT_FALSE(controller.view());
}

TEST_F(AskResultWindowControllerDesktopTest, EveryTextOfAnAnswerShowsAllOfItsLines)
{
    struct Case
    {
        const char *name;
        QString markdown;
    };
    const Case cases[] = {
        {"a numbered list after a sentence",
            u"Sure! Here are three options for a name that fits a calm, modern brand:\n\n"
            u"1. Meadowlight, soft and open, for a brand that wants to feel unhurried\n"
            u"2. Kestrel, quick and clear, for a brand that wants to sound precise\n"
            u"3. Tidewater, steady and deep, for a brand that wants to feel lasting"_s},
        {"a short list",
            u"Options:\n\n- yes, keep the current plan as it is\n- no, start "
            u"again from the draft of last week"_s},
        {"two paragraphs",
            u"The first paragraph is long enough to wrap over several lines in the panel, so that "
            u"a text view laid out at the wrong width shows only part of it and hides the rest "
            u"below its edge.\n\nThe second paragraph follows it and must be shown whole as "
            u"well, however the layout measured the view before it was shown."_s},
        {"an answer of 32,768 characters", longestAnswer()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.markdown);
        controller.show();
        AskResultPanel &panel = *controller.panel();
        // The view is looked up again on each turn and may still be null. Its blocks are made over
        // several turns, so checking before isComplete() would miss the later ones.
        ASSERT_TRUE(processEventsUntil([&] {
            const auto *view = controller.view();
            const auto *markdown = view ? view->findChild<SafeMarkdownView *>() : nullptr;
            return panel.isVisible() && markdown && markdown->isComplete();
        }));
        processPendingEvents();
        // Direct children only, to get the area that scrolls the whole answer and not one nested
        // in a block.
        const auto *area
            = controller.view()->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(area);
        // As the panel shows first, then wider and narrower, as the user resizes it.
        for (const int width : {0, 760, 460}) {
            SCOPED_TRACE(width);
            if (width != 0) {
                panel.resize(width, panel.height());
                processPendingEvents();
            }
            int texts = 0;
            int cut = 0;
            std::string firstCut;
            for (const auto *text : controller.view()->findChildren<SafeMarkdownTextView *>()) {
                // Lines in a view that doesn't wrap may be longer than the view is wide, so being
                // cut at the edge is no fault there.
                if (text->lineWrapMode() == QTextEdit::NoWrap)
                    continue;
                ++texts;
                const std::string faults = cutOff(*text, *area->viewport());
                if (faults.empty())
                    continue;
                // Just the first fault is described; a wrong width can cut hundreds of texts in
                // the longest answer, and the count covers the rest.
                if (++cut == 1)
                    firstCut = text->toPlainText().left(60).toStdString() + ":" + faults;
            }
            // Without this, a view in which no wrapping text was found would pass with zero cuts.
            EXPECT_GT(texts, 0);
            EXPECT_EQ(cut, 0) << "of " << texts << ", the first: " << firstCut;
        }
        // Brings the next case back to the initial size, after this one has left the panel 460 px
        // wide.
        controller.hide();
    }
}

} // namespace
