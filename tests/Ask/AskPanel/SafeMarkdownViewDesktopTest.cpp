#include "Ask/AskPanel/SafeMarkdownLongTextView.h"
#include "Ask/AskPanel/SafeMarkdownTextView.h"
#include "Ask/AskPanel/SafeMarkdownView.h"

#include "Fakes/EventLoop.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"
#include "Platform/Linux/AtspiBusElement.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <memory>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class SafeMarkdownViewDesktopTest : public LocalizationFixture
{
protected:
    SafeMarkdownView &show(const QString &markdown, int width = 520)
    {
        view = std::make_unique<SafeMarkdownView>(SafeMarkdownDocument(markdown), opener);
        new AppFocusScope(view.get());
        view->resize(width, 10);
        view->show();
        processPendingEvents();
        view->resize(width, view->heightForWidth(width));
        processPendingEvents();
        return *view;
    }

    SafeMarkdownTextView *textViewShowing(const QString &text) const
    {
        for (auto *textView : view->findChildren<SafeMarkdownTextView *>()) {
            if (textView->toPlainText() == text)
                return textView;
        }
        return nullptr;
    }

    FakeURLOpener opener;
    std::unique_ptr<SafeMarkdownView> view;
    TemporaryResourceFolder resources;
};

TEST_F(SafeMarkdownViewDesktopTest, HeadingsShrinkByLevelAndSourceStaysVerbatimInMonospace)
{
    show(u"# One\n\n###### Six\n\n<script>alert(1)</script>"_s);
    for (const auto &[text, pixels] : {std::pair {u"One"_s, 25}, std::pair {u"Six"_s, 15}}) {
        SCOPED_TRACE(text.toStdString());
        const SafeMarkdownTextView *heading = textViewShowing(text);
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->document()->defaultFont().pixelSize(), pixels);
        EXPECT_EQ(heading->document()->defaultFont().weight(), QFont::Bold);
    }
    const SafeMarkdownTextView *literal = textViewShowing(u"<script>alert(1)</script>"_s);
    ASSERT_TRUE(literal);
    EXPECT_TRUE(QFontInfo(literal->document()->defaultFont()).fixedPitch());
}

TEST_F(SafeMarkdownViewDesktopTest, ALongSourceTextReadsAndCopiesAsItIsInBlocksOfLines)
{
    // Past the blocks an answer is shown with, 10,858 lines of source in a box of their own.
    const QString answer = u"a\n\n"_s.repeated(10922);
    const SafeMarkdownDocument document(answer);
    const QString source = document.blocks().back().plain;
    ASSERT_GT(source.size(), SafeMarkdownView::longTextLength);
    show(answer);
    const auto *box = view->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->toPlainText(), source);
    EXPECT_LE(box->document()->blockCount(), source.count(u'\n') / 64 + 1);
    QPlainTextEdit &selectable = *view->findChild<QPlainTextEdit *>();
    selectable.selectAll();
    EXPECT_EQ(selectable.textCursor().selection().toPlainText(), source);
}

TEST_F(SafeMarkdownViewDesktopTest, ALongTextKeepsItsEmphasisAndLinksInItsBox)
{
    const QString words = u"word "_s.repeated(1000);
    show(u"*start* "_s + words + u"[site](https://example.com/a)"_s);
    auto *box = view->findChild<SafeMarkdownLongTextView *>();
    ASSERT_TRUE(box);
    const QString shown = u"start "_s + words + u"site (example.com)"_s;
    EXPECT_EQ(box->toPlainText(), shown);
    QTextCursor cursor(box->document());
    cursor.setPosition(1);
    EXPECT_TRUE(cursor.charFormat().fontItalic());

    // A click on the link, scrolled into view.
    cursor.setPosition(int(shown.size()) - 8);
    EXPECT_EQ(cursor.charFormat().anchorHref(), u"https://example.com/a"_s);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
    processPendingEvents();
    const QPoint onLink = box->cursorRect(cursor).center();
    QMouseEvent press(QEvent::MouseButtonPress, onLink, box->viewport()->mapToGlobal(onLink),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, onLink, box->viewport()->mapToGlobal(onLink),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box->viewport(), &press);
    QCoreApplication::sendEvent(box->viewport(), &release);
    processPendingEvents();
    EXPECT_EQ(opener.openedURLs, QList<QUrl> {QUrl(u"https://example.com/a"_s)});
}

TEST_F(SafeMarkdownViewDesktopTest, AClickedLinkOpensOnlyWhenTheRuleAcceptsItAgain)
{
    show(u"See [the site](https://example.com/page)."_s);
    SafeMarkdownTextView *paragraph = textViewShowing(u"See the site (example.com)."_s);
    ASSERT_TRUE(paragraph);
    for (const QString &url : {u"data:text/html,hi"_s, u"file:///etc/passwd"_s,
             u"https://user@example.com/"_s, u"https:///nohost"_s}) {
        Q_EMIT paragraph->anchorClicked(QUrl(url));
    }
    EXPECT_TRUE(opener.openedURLs.isEmpty());

    // A real click on the link's text.
    QTextCursor cursor(paragraph->document());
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
    EXPECT_TRUE(matchesReferenceScreenshot(
        view->grab().toImage(), u"Ask/AskPanel/Screenshots"_s, u"markdown-answer"_s));

    resources.writeTable(
        u"ar"_s, {{u"ask.code"_s, u"رمز"_s}, {u"ask.copy_code"_s, u"نسخ الرمز"_s}});
    L10n::setResourceDirectory(resources.path());
    L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
    processPendingEvents();
    show(u"## ملخص\n\nتطلب الملاحظة **ثلاثة** أشياء:\n\n- حجز **الغرفة**\n- إرسال `agenda`\n\n"
         "| اليوم | الغرفة |\n|-----|------|\n| الاثنين | 4B |\n\n```\nmeet --room 4B\n```"_s);
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(matchesReferenceScreenshot(
        view->grab().toImage(), u"Ask/AskPanel/Screenshots"_s, u"markdown-answer-arabic"_s));
}

} // namespace

namespace {

// ATSPI_ROLE_HEADING of the AT-SPI bus.
constexpr quint32 atspiHeadingRole = 83;

QCoro::Task<std::optional<QString>> accessibleName(AtspiBusElement element)
{
    const auto bus = co_await AtspiBusElement::bus();
    if (!bus)
        co_return std::nullopt;
    QDBusMessage request = QDBusMessage::createMethodCall(
        element.service(), element.path(), u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    request << u"org.a11y.atspi.Accessible"_s << u"Name"_s;
    const QDBusMessage reply = co_await bus->asyncCall(request, hangLimitMsecs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    co_return reply.arguments().front().value<QDBusVariant>().variant().toString();
}

// The names of the headings of this process's windows, as a screen reader finds them on the
// accessibility bus.
QCoro::Task<QStringList> headingsOnTheBus()
{
    const auto deadline = std::chrono::steady_clock::now() + hangLimit;
    const auto applications = co_await AtspiBusElement::desktop().children(deadline);
    QStringList headings;
    for (const AtspiBusElement &application : applications.value_or(QList<AtspiBusElement> {})) {
        if (co_await AtspiBusElement::processIdOf(application.service(), deadline)
            != QCoreApplication::applicationPid())
            continue;
        QList<AtspiBusElement> pending {application};
        while (!pending.isEmpty()) {
            const AtspiBusElement element = pending.takeFirst();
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
    EXPECT_TRUE(processEventsUntil([&] {
        headings = RunningTask<QStringList>(headingsOnTheBus()).wait();
        return headings.size() == 2;
    }));
    EXPECT_EQ(headings, (QStringList {u"Overview"_s, u"Fine print"_s}));
}
