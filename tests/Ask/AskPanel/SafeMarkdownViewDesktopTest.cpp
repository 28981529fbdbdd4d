/*
 * Draws Markdown answers as real widgets and checks what a reader gets from them: the text in each
 * view, fonts, table cells, link clicks, copied code, reference images and the headings on the
 * accessibility bus. Most tests go through show(), which replaces the fixture's view, waits until
 * its blocks are made and gives it its full height; the other helpers read that same view, so they
 * must come after it. Text is compared by the views' plain text, which makes both the content and
 * the way blocks are grouped into views part of the expectations.
 */
#include "Ask/AskPanel/SafeMarkdownTextView.h"
#include "Ask/AskPanel/SafeMarkdownView.h"

#include "Ask/AskResult.h"
#include "Fakes/CostlyTableAnswers.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"
#include "Platform/Linux/AtspiBusElement.h"
#include "Support/Unicode.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class SafeMarkdownViewDesktopTest : public LocalizationFixture
{
protected:
    // Replaces the previous view and destroys it, so pointers to text views or buttons taken from
    // an earlier call must not be used after this one.
    SafeMarkdownView &show(const QString &markdown, int width = 520)
    {
        view = std::make_unique<SafeMarkdownView>(SafeMarkdownDocument(markdown), opener);
        new AppFocusScope(view.get());
        // The right height isn't known until the blocks exist, so the view starts 10 px high and
        // gets its height for this width once it is complete. Without the second resize,
        // screenshots and height checks would see a squeezed answer.
        view->resize(width, 10);
        view->show();
        EXPECT_TRUE(processEventsUntil([this] { return view->isComplete(); }));
        processPendingEvents();
        view->resize(width, view->heightForWidth(width));
        processPendingEvents();
        return *view;
    }

    // Matches the whole plain text of a view, not a part of it. The result is null when nothing
    // matches, which includes a paragraph that shares its view with neighbours.
    SafeMarkdownTextView *textViewShowing(const QString &text) const
    {
        for (auto *textView : view->findChildren<SafeMarkdownTextView *>()) {
            if (textView->toPlainText() == text)
                return textView;
        }
        return nullptr;
    }

    // The texts of the view's text views, in the order they are shown.
    QStringList shownTextViews() const
    {
        QStringList texts;
        // Relies on findChildren() walking the widget tree in the order children were added, which
        // is the reading order as long as blocks are created from top to bottom.
        for (const auto *textView : view->findChildren<SafeMarkdownTextView *>())
            texts.append(textView->toPlainText());
        return texts;
    }

    // Shown whole, at the height of its text: nothing of it scrolls inside the answer.
    static void expectShownWhole(const SafeMarkdownTextView &textView)
    {
        // Document heights are fractional and widgets have whole pixels, so the height is rounded
        // up: 40.2 needs 41. Rounding down would leave part of the last line to scroll.
        EXPECT_EQ(textView.height(), int(std::ceil(textView.document()->size().height())));
        EXPECT_EQ(textView.verticalScrollBar()->maximum(), 0);
    }

    FakeURLOpener opener;
    // Declared after the opener it is given, and so destroyed before it.
    std::unique_ptr<SafeMarkdownView> view;
    TemporaryResourceFolder resources;
};

TEST_F(SafeMarkdownViewDesktopTest, HeadingsShrinkByLevelAndSourceStaysVerbatimInMonospace)
{
    show(u"# One\n\n###### Six\n\n<script>alert(1)</script>"_s);
    // The largest and the smallest heading level, with their font sizes in pixels.
    for (const auto &[text, pixels] : {std::pair {u"One"_s, 25}, std::pair {u"Six"_s, 15}}) {
        SCOPED_TRACE(text.toStdString());
        const SafeMarkdownTextView *heading = textViewShowing(text);
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->document()->defaultFont().pixelSize(), pixels);
        EXPECT_EQ(heading->document()->defaultFont().weight(), QFont::Bold);
    }
    // Raw HTML is shown as the characters it was written with, tags included, and isn't
    // interpreted.
    const SafeMarkdownTextView *literal = textViewShowing(u"<script>alert(1)</script>"_s);
    ASSERT_TRUE(literal);
    // QFontInfo tells which font was really chosen, so this fails if the requested monospace
    // family fell back to a proportional one.
    EXPECT_TRUE(QFontInfo(literal->document()->defaultFont()).fixedPitch());
}

TEST_F(SafeMarkdownViewDesktopTest, ALongSourceTextReadsAndCopiesAsItIsInBlocksOfLines)
{
    // 3,001 line feeds and none at the end, so 3,002 lines.
    const QString source = u"<div>\n"_s + u"line\n"_s.repeated(3000) + u"</div>"_s;
    show(source);
    EXPECT_FALSE(view->findChild<QPlainTextEdit *>());
    SafeMarkdownTextView *literal = textViewShowing(source);
    ASSERT_TRUE(literal);
    EXPECT_TRUE(QFontInfo(literal->document()->defaultFont()).fixedPitch());
    // A block for each line would make 3,002 of them. With 64 lines to a block, 3001 / 64 + 1
    // gives at most 47, which keeps the layout of a long source cheap.
    EXPECT_LE(literal->document()->blockCount(), source.count(u'\n') / 64 + 1);
    expectShownWhole(*literal);
    literal->selectAll();
    // Lines that share a block are not separate paragraphs in the document, yet a selection must
    // still give them back with ordinary line feeds.
    EXPECT_EQ(literal->textCursor().selection().toPlainText(), source);
}

TEST_F(SafeMarkdownViewDesktopTest, ALongTextKeepsItsEmphasisAndLinksInTheAnswersFlow)
{
    const QString words = u"word "_s.repeated(1000);
    show(u"*start* "_s + words + u"[site](https://example.com/a)\n\nafter"_s);
    const QString shown = u"start "_s + words + u"site (example.com)"_s;
    // Two views and no more: the paragraph of over 5,000 characters is not split to make it
    // cheaper. A link is shown with its host after it in brackets.
    EXPECT_EQ(shownTextViews(), (QStringList {shown, u"after"_s}));
    SafeMarkdownTextView *paragraph = view->findChild<SafeMarkdownTextView *>();
    ASSERT_TRUE(paragraph);
    expectShownWhole(*paragraph);
    QTextCursor cursor(paragraph->document());
    // A cursor reports the format of the character before it, so position 1 reads the first letter
    // of "start".
    cursor.setPosition(1);
    EXPECT_TRUE(cursor.charFormat().fontItalic());

    // A click on the link, at the end of the text.
    cursor.setPosition(int(shown.size()) - 8);
    EXPECT_EQ(cursor.charFormat().anchorHref(), u"https://example.com/a"_s);
    const QPoint onLink = paragraph->cursorRect(cursor).center();
    // A click needs both events at the same point. The held buttons differ: the left one is down
    // during the press, and none is left once it is released.
    QMouseEvent press(QEvent::MouseButtonPress, onLink, paragraph->viewport()->mapToGlobal(onLink),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, onLink,
        paragraph->viewport()->mapToGlobal(onLink), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(paragraph->viewport(), &press);
    QCoreApplication::sendEvent(paragraph->viewport(), &release);
    processPendingEvents();
    EXPECT_EQ(opener.openedURLs, QList<QUrl> {QUrl(u"https://example.com/a"_s)});
}

TEST_F(SafeMarkdownViewDesktopTest, AParagraphOverATableShowsEveryCellOfIt)
{
    QString answer = u"The figures, with *emphasis*:\n\n"
                     u"| Quarter | Revenue | Costs | Margin |\n|---|---:|---:|---:|\n"_s;
    // The expected rows are built beside the Markdown, header first. Row 3, for example, is Q3,
    // 3000, 2100, 30.
    QList<QStringList> rows {{u"Quarter"_s, u"Revenue"_s, u"Costs"_s, u"Margin"_s}};
    for (int row = 1; row <= 12; ++row) {
        answer += u"| Q%1 | %2 | %3 | %4 |\n"_s.arg(row).arg(row * 1000).arg(row * 700).arg(30);
        rows.append(
            {u"Q%1"_s.arg(row), QString::number(row * 1000), QString::number(row * 700), u"30"_s});
    }
    show(answer);
    ASSERT_TRUE(textViewShowing(u"The figures, with emphasis:"_s));
    const auto grids = view->findChildren<QGridLayout *>();
    ASSERT_EQ(grids.size(), 1);
    QList<QStringList> shownRows;
    // The grid has one row more than the table because the divider takes row 1; the first body row
    // is therefore grid row 2.
    for (int gridRow = 0; gridRow < grids.front()->rowCount(); ++gridRow) {
        // The divider under the header row.
        if (gridRow == 1)
            continue;
        QStringList cells;
        for (int column = 0; column < grids.front()->columnCount(); ++column) {
            QLayoutItem *item = grids.front()->itemAtPosition(gridRow, column);
            const auto *cell
                = item ? qobject_cast<SafeMarkdownTextView *>(item->widget()) : nullptr;
            // A placeholder keeps the columns in place, so a missing cell shows up as itself in
            // the failure instead of shifting the cells after it.
            cells.append(cell ? cell->toPlainText() : u"(none)"_s);
        }
        shownRows.append(cells);
    }
    EXPECT_EQ(shownRows, rows);
}

// The texts a text shows, split at white space (tabs, line ends), in order.
QStringList wordsOf(const QString &text)
{
    // A run of white space gives no empty entries: "a\t\tb" yields "a" and "b". Empty table cells
    // therefore leave no trace here, which is why the expected list skips them too.
    QStringList words;
    QString word;
    for (const QChar character : text) {
        if (!character.isSpace()) {
            word += character;
            continue;
        }
        if (!word.isEmpty())
            words.append(word);
        word.clear();
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// The tables within the answer's length limit that make the most cells (tens of thousands, each a
// text view when drawn as a grid) are drawn with a few thousand widgets at most, and every cell's
// text is shown, in order.
TEST_F(SafeMarkdownViewDesktopTest, TheTablesOfMostCellsMakeABoundedNumberOfWidgetsAndShowEveryCell)
{
    for (const auto &[name, answer] : costlyTableAnswers()) {
        SCOPED_TRACE(name);
        ASSERT_LE(Unicode::scalarCount(answer), AskResult::maximumOutputLength);
        // Parsed separately from the view, so the expected cells come from the document and not
        // from what was drawn.
        const SafeMarkdownDocument document(answer);
        // The whole answer has to be a single table; if it broke off into paragraphs, the cell
        // count below would no longer describe what is drawn.
        ASSERT_EQ(document.blocks().size(), 1);
        const auto &rows = document.blocks().front().rows;
        ASSERT_GT(rows.size(), 1);
        QStringList cells;
        qsizetype cellCount = 0;
        for (const auto &row : rows) {
            // Empty cells count here, because a grid would need a widget for them too, although
            // they add nothing to the list of texts.
            cellCount += row.size();
            for (const SafeMarkdownText &cell : row) {
                if (!cell.isEmpty())
                    cells.append(cell.toString());
            }
        }
        // Keeps the case worth running: with fewer cells, a plain grid could stay under the widget
        // limit as well.
        ASSERT_GE(cellCount, 10000);

        show(answer);
        EXPECT_LE(view->findChildren<QWidget *>().size(), 4000);
        QStringList shown;
        for (const QString &text : shownTextViews())
            shown += wordsOf(text);
        // Splitting at white space matches the cells one to one only while no cell has white space
        // inside it. The lists are compared within EXPECT_TRUE so that a failure prints two counts
        // and not tens of thousands of texts.
        EXPECT_TRUE(shown == cells) << shown.size() << " texts shown of " << cells.size();
    }
}

// A table too large to make cell by cell shows its rows as text, each column starting at one
// place, after the widest cell of the column before it.
TEST_F(SafeMarkdownViewDesktopTest, ATableShownAsTextLinesItsColumnsUp)
{
    // First cells of very different widths take turns, one of them bold, whose letters are wider
    // than its plain text would suggest.
    const QStringList firsts {u"a"_s, u"a much longer first cell"_s, u"**bold** cell"_s, u"mid"_s};
    QString answer = u"| Name | Value |\n|---|---|\n"_s;
    for (int row = 0; row < 800; ++row)
        answer += u"| %1 | v%2 |\n"_s.arg(firsts[row % firsts.size()]).arg(row);
    show(answer);
    EXPECT_TRUE(view->findChildren<QGridLayout *>().isEmpty());
    const auto textViews = view->findChildren<SafeMarkdownTextView *>();
    // The rows are spread over several text views, each with its own layout, so lining up inside
    // one view isn't enough.
    ASSERT_GT(textViews.size(), 2);
    EXPECT_EQ(textViews.front()->toPlainText(), u"Name\tValue"_s);
    std::optional<int> secondColumn;
    int widestFirst = 0;
    int lines = 0;
    for (const SafeMarkdownTextView *textView : textViews) {
        const QTextDocument &document = *textView->document();
        // QTextCursor takes a mutable document; the cursor is used here for reading positions and
        // changes nothing.
        QTextCursor cursor(const_cast<QTextDocument *>(&document));
        for (int position = 0; position < document.characterCount(); ++position) {
            // Each line holds one tab, between its two cells, so the tabs count the lines.
            if (document.characterAt(position) != u'\t')
                continue;
            ++lines;
            // The end of the first cell, then the start of the second.
            cursor.setPosition(position);
            // Both positions are mapped to the answer's coordinates, which makes lines in
            // different text views comparable.
            widestFirst = std::max(widestFirst,
                textView->mapTo(view.get(), textView->cursorRect(cursor).topLeft()).x());
            cursor.setPosition(position + 1);
            const int start
                = textView->mapTo(view.get(), textView->cursorRect(cursor).topLeft()).x();
            // The first line found, the header's, sets the place that the other lines are held to.
            if (!secondColumn)
                secondColumn = start;
            EXPECT_EQ(start, *secondColumn) << "line " << lines;
        }
    }
    // 800 rows and the header.
    EXPECT_EQ(lines, 801);
    EXPECT_GT(*secondColumn, widestFirst);
}

TEST_F(SafeMarkdownViewDesktopTest, SectionsOfHeadingsParagraphsAndListsShowEveryListAsItems)
{
    QString answer;
    QStringList texts;
    for (int section = 1; section <= 5; ++section) {
        answer += u"## Section %1\n\nA paragraph with **strong** words.\n\n"_s.arg(section);
        texts += {u"Section %1"_s.arg(section), u"A paragraph with strong words."_s};
        for (int item = 1; item <= 5; ++item) {
            answer += u"- item %1\n"_s.arg(item);
            texts.append(u"item %1"_s.arg(item));
        }
        answer += u'\n';
    }
    show(answer);
    EXPECT_EQ(shownTextViews(), texts);
    // Each item's text stands beside its marker.
    const auto textViews = view->findChildren<SafeMarkdownTextView *>();
    // The last five text views are the items of the fifth section. An item's text sits in a
    // container inside the item's view, hence the two steps up, and the marker is a label directly
    // in that view.
    for (const SafeMarkdownTextView *item : textViews.last(5)) {
        SCOPED_TRACE(item->toPlainText().toStdString());
        const QWidget *itemView = item->parentWidget()->parentWidget();
        const auto *marker = itemView->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->text(), u"•"_s);
    }
}

TEST_F(SafeMarkdownViewDesktopTest, AnAnswerOfManyBlocksIsMadeInOrderOverTurnsOfTheEventLoop)
{
    QString answer;
    QStringList paragraphs;
    for (int paragraph = 0; paragraph < 600; ++paragraph) {
        answer += u"paragraph %1\n\n"_s.arg(paragraph);
        paragraphs.append(u"paragraph %1"_s.arg(paragraph));
    }
    // No event loop turn has run since construction, so an answer this long can't be finished yet.
    // This view is separate from the one show() makes below.
    const SafeMarkdownView made(SafeMarkdownDocument(answer), opener);
    EXPECT_FALSE(made.isComplete());
    show(answer);
    // Neighbouring paragraphs share a text view, a block each.
    EXPECT_EQ(shownTextViews().join(u'\n'), paragraphs.join(u'\n'));
    // Under 60 views for 600 paragraphs means more than ten share one on average. A view each
    // would give the same joined text, so the check above wouldn't notice.
    EXPECT_LT(shownTextViews().size(), 600 / 10);
}

// A long text costs much to lay out: put into a scroll area, which measures it at the width of its
// size hint before it shows, it is laid out at the width it is shown at only.
TEST_F(SafeMarkdownViewDesktopTest, ALongTextIsLaidOutOnlyAtTheWidthItIsShownAt)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    // With the bar always there, the viewport keeps one width. A bar that appeared once the text
    // proved too long would narrow it and force a second layout.
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.resize(560, 300);
    area.show();
    processPendingEvents();
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(18, 18, 18, 18);
    auto *text = new SafeMarkdownTextView(SafeMarkdownText(u"word "_s.repeated(2000)),
        MainPageTypography::regular14(), SafeMarkdownTextView::Wrapping::wrap, content);
    layout->addWidget(text);
    QList<qreal> widths;
    // The document is laid out again after every change of the width it is wrapped at.
    QObject::connect(
        text->document()->documentLayout(), &QAbstractTextDocumentLayout::update, text, [&] {
            // Distinct widths are recorded in the order they are met, so repeated updates at the
            // same width add nothing.
            if (!widths.contains(text->document()->textWidth()))
                widths.append(text->document()->textWidth());
        });

    // Set into an area that is already shown, after the connection above, so a layout at the size
    // hint's width would be recorded.
    area.setWidget(content);
    ASSERT_TRUE(processEventsUntil([&] { return text->isVisible() && text->height() > 100; }));
    processPendingEvents();
    // The layout's margins take 18 px on the left and 18 on the right, 36 together. A second entry
    // in the list would mean the text was laid out at some other width first.
    EXPECT_EQ(widths, QList<qreal> {qreal(area.viewport()->width() - 36)});
    expectShownWhole(*text);
}

TEST_F(SafeMarkdownViewDesktopTest, AClickedLinkOpensOnlyWhenTheRuleAcceptsItAgain)
{
    show(u"See [the site](https://example.com/page)."_s);
    SafeMarkdownTextView *paragraph = textViewShowing(u"See the site (example.com)."_s);
    ASSERT_TRUE(paragraph);
    // The signal is emitted by hand to deliver addresses that the drawn text has no link for: two
    // other schemes, one with a user name and one without a host. None may reach the opener, so
    // the check has to run at the click and not just when the Markdown is read.
    for (const QString &url : {u"data:text/html,hi"_s, u"file:///etc/passwd"_s,
             u"https://user@example.com/"_s, u"https:///nohost"_s}) {
        Q_EMIT paragraph->anchorClicked(QUrl(url));
    }
    EXPECT_TRUE(opener.openedURLs.isEmpty());

    // A real click on the link's text.
    QTextCursor cursor(paragraph->document());
    // The link's text starts at position 4 in "See the site", so 6 is inside "the".
    cursor.setPosition(6);
    const QPoint onLink = paragraph->cursorRect(cursor).center();
    QMouseEvent press(QEvent::MouseButtonPress, onLink, paragraph->viewport()->mapToGlobal(onLink),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, onLink,
        paragraph->viewport()->mapToGlobal(onLink), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(paragraph->viewport(), &press);
    QCoreApplication::sendEvent(paragraph->viewport(), &release);
    processPendingEvents();
    EXPECT_EQ(opener.openedURLs, QList<QUrl> {QUrl(u"https://example.com/page"_s)});
}

TEST_F(SafeMarkdownViewDesktopTest, ACodeBlocksCopyButtonPassesTheCodeWithItsLineBreak)
{
    show(u"```text\nx = 1\n```"_s);
    QStringList copied;
    QObject::connect(view.get(), &SafeMarkdownView::copyCodeRequested,
        [&copied](const QString &code) { copied.append(code); });
    const auto buttons = view->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 1);
    buttons.front()->click();
    // The line break before the closing fence belongs to the code, while the language name "text"
    // does not.
    EXPECT_EQ(copied, QStringList {u"x = 1\n"_s});
}

TEST_F(SafeMarkdownViewDesktopTest, AnAnswerOfEveryKindInEnglishAndArabic)
{
    const QString answer = u"## Summary\n\nThe note asks for **three** things, see "
                           "[the guide](https://example.com/guide):\n\n"
                           "- Book the *room*\n- Send the `agenda`\n\n"
                           "> Keep it short.\n\n"
                           "| Day | Room |\n|-----|------|\n| Monday | 4B |\n| Friday | 2A |\n\n"
                           "```\nmeet --room 4B\n```\n\n---\n\n<b>raw</b>"_s;
    show(answer);
    // The picture covers the whole answer, because show() has already given the view its full
    // height.
    EXPECT_TRUE(matchesReferenceScreenshot(
        view->grab().toImage(), u"Ask/AskPanel/Screenshots"_s, u"markdown-answer"_s));

    // The Arabic strings are written before the directory and the language are switched, and
    // show() then builds a new view under them.
    resources.writeTable(
        u"ar"_s, {{u"ask.code"_s, u"رمز"_s}, {u"ask.copy_code"_s, u"نسخ الرمز"_s}});
    L10n::setResourceDirectory(resources.path());
    L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
    processPendingEvents();
    show(u"## ملخص\n\nتطلب الملاحظة **ثلاثة** أشياء:\n\n- حجز **الغرفة**\n- إرسال `agenda`\n\n"
         "| اليوم | الغرفة |\n|-----|------|\n| الاثنين | 4B |\n\n```\nmeet --room 4B\n```"_s);
    // The direction follows the interface language; nothing in this test sets it on the view.
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(matchesReferenceScreenshot(
        view->grab().toImage(), u"Ask/AskPanel/Screenshots"_s, u"markdown-answer-arabic"_s));
}

} // namespace

namespace {

// ATSPI_ROLE_HEADING of the AT-SPI bus.
constexpr quint32 atspiHeadingRole = 83;

// Gives no value when there is no bus or the call fails, which is different from an empty name.
// The element is taken by value because a coroutine outlives the statement that started it, and a
// reference could dangle after a suspension.
QCoro::Task<std::optional<QString>> accessibleName(AtspiBusElement element)
{
    const auto bus = co_await AtspiBusElement::bus();
    if (!bus)
        co_return std::nullopt;
    QDBusMessage request = QDBusMessage::createMethodCall(
        element.service(), element.path(), u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    request << u"org.a11y.atspi.Accessible"_s << u"Name"_s;
    // Asynchronous because the element may live in this very process, whose event loop must keep
    // turning to answer. A blocking call would wait for itself until the time ran out.
    const QDBusMessage reply = co_await bus->asyncCall(request, hangLimitMsecs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    // The Properties interface wraps its result in a D-Bus variant, so the value is unwrapped
    // twice: first the argument, then the variant in it.
    co_return reply.arguments().front().value<QDBusVariant>().variant().toString();
}

// The names of the headings of this process's windows, as a screen reader finds them on the
// accessibility bus.
QCoro::Task<QStringList> headingsOnTheBus()
{
    // One deadline is shared by the tree queries below, so a large tree can't add up a full time
    // limit for every element.
    const auto deadline = std::chrono::steady_clock::now() + hangLimit;
    const auto applications = co_await AtspiBusElement::desktop().children(deadline);
    QStringList headings;
    for (const AtspiBusElement &application : applications.value_or(QList<AtspiBusElement> {})) {
        // The bus lists the other running applications too, and their headings must not be
        // counted.
        if (co_await AtspiBusElement::processIdOf(application.service(), deadline)
            != QCoreApplication::applicationPid())
            continue;
        // The tree is walked breadth first: elements are taken from the front and their children
        // added at the back. Headings at the same depth come out in reading order, while one
        // nested deeper would follow those above it.
        QList<AtspiBusElement> pending {application};
        while (!pending.isEmpty()) {
            const AtspiBusElement element = pending.takeFirst();
            // A heading whose name can't be read is kept as an empty string, so it still counts
            // and shows in the failure.
            if (co_await element.role(deadline) == atspiHeadingRole)
                headings.append((co_await accessibleName(element)).value_or(QString()));
            pending.append(
                (co_await element.children(deadline)).value_or(QList<AtspiBusElement> {}));
        }
    }
    co_return headings;
}

} // namespace

TEST_F(SafeMarkdownViewDesktopTest, ScreenReadersMeetTheHeadingsAsHeadingsByTheirText)
{
    show(u"# Overview\n\nSome *text* here.\n\n###### Fine **print**"_s);
    QStringList headings;
    // The whole walk is repeated until both headings are there, since the accessibility tree may
    // reach the bus later than the window reaches the screen.
    EXPECT_TRUE(processEventsUntil([&] {
        headings = RunningTask<QStringList>(headingsOnTheBus()).wait();
        return headings.size() == 2;
    }));
    // Levels 1 and 6 both count as headings, the paragraph between them does not, and the names
    // carry no Markdown marks.
    EXPECT_EQ(headings, (QStringList {u"Overview"_s, u"Fine print"_s}));
}
