#include "Ask/AskPanel/AskResultView.h"

#include "Ask/AskPanel/SafeMarkdownTextView.h"
#include "Ask/AskPanel/SafeMarkdownView.h"
#include "Ask/Exchange/AskSession.h"
#include "Ask/SafeMarkdownDocument.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAskGenerator.h"
#include "Fakes/FakeAskInsertionTarget.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/RunTask.h"
#include "Fakes/ShownTexts.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <variant>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString answerMarkdown
    = u"## Three steps\n\nThe note asks you to:\n\n"
      "1. Book **room 4B**\n2. Send the `agenda`\n\n"
      "| Day | Time |\n|-----|------|\n| Monday | 10:00 |\n\n"
      "```\nmeet --room 4B\n```\n\nDetails: [guide](https://example.com/g)"_s;

class AskResultViewDesktopTest : public LocalizationFixture
{
protected:
    void answerWith(std::variant<AskResult, AskFailure> reply,
        const QString &selection = u"Let's meet Monday."_s)
    {
        session.begin(exchangeID, {selection, AskSelectionContext::Availability::selected, target});
        RunningTask<bool> submitted(
            session.submit(u"What does this ask for?"_s, u"t"_s, u"en"_s, {}));
        if (const auto *result = std::get_if<AskResult>(&reply))
            generator->reply.resolve(*result);
        else
            generator->reply.resolve(std::get<AskFailure>(reply));
        submitted.wait();
    }

    // Made and shown; an answer's document is built off the interface thread, and it is waited
    // for unless `waitForAnswer` is false.
    AskResultView &show(int width = 560, int height = 480, bool waitForAnswer = true)
    {
        view = std::make_unique<AskResultView>(session, exchangeID, pasteboard, opener, clock);
        view->resize(width, height);
        view->show();
        // A document built on its own thread reaches the view through the event loop: without
        // waiting, the view is checked as the interface thread made it.
        if (!waitForAnswer)
            return *view;
        EXPECT_TRUE(processEventsUntil([this] { return copyable(); }));
        // The answer's views are made slice by slice.
        EXPECT_TRUE(processEventsUntil([this] {
            const auto *answer = view->findChild<SafeMarkdownView *>();
            return !answer || answer->isComplete();
        }));
        // The answer's widgets lay themselves out on the next turns.
        processPendingEvents();
        return *view;
    }

    // What the view shows can be copied: an answer once its document is there.
    bool copyable() const
    {
        const QPushButton *copy = button(u"common.copy");
        return !copy || copy->isEnabled();
    }

    QString shownAnswer() const
    {
        const auto *answer = view->findChild<SafeMarkdownView *>();
        return answer ? shownTexts(*answer).join(u'|') : QString();
    }

    bool showsText(QStringView key) const
    {
        for (const QLabel *label : view->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == L10n::string(key))
                return true;
        }
        return false;
    }

    QToolButton *groupToggle(QStringView titleKey) const
    {
        for (QToolButton *candidate : view->findChildren<QToolButton *>()) {
            if (candidate->text() == L10n::string(titleKey))
                return candidate;
        }
        return nullptr;
    }

    // Which way the chevron at the leading edge of `toggle` points, as drawn: 1 to the right, -1
    // to the left, 0 when none is found. Its rows' ink leans furthest out at its tip.
    static int chevronDirection(QToolButton &toggle)
    {
        const QImage drawn = toggle.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int background = qGray(drawn.pixel(0, drawn.height() - 1));
        const auto inked
            = [&](int x, int y) { return std::abs(qGray(drawn.pixel(x, y)) - background) > 48; };
        const auto columnInked = [&](int x) {
            for (int y = 0; y < drawn.height(); ++y) {
                if (inked(x, y))
                    return true;
            }
            return false;
        };
        // The chevron's columns: from the leading edge to the gap before the title.
        const bool rightToLeft = toggle.layoutDirection() == Qt::RightToLeft;
        const int step = rightToLeft ? -1 : 1;
        int x = rightToLeft ? drawn.width() - 1 : 0;
        while (x >= 0 && x < drawn.width() && !columnInked(x))
            x += step;
        const int first = x;
        while (x >= 0 && x < drawn.width() && columnInked(x))
            x += step;
        const int left = std::min(first, x - step);
        const int right = std::max(first, x - step);
        if (first < 0 || first >= drawn.width())
            return 0;
        // Mean ink column of each row, then of the top and middle rows.
        QList<double> rowCentres;
        for (int y = 0; y < drawn.height(); ++y) {
            double sum = 0;
            int count = 0;
            for (int column = left; column <= right; ++column) {
                if (inked(column, y)) {
                    sum += column;
                    ++count;
                }
            }
            if (count > 0)
                rowCentres.append(sum / count);
        }
        if (rowCentres.size() < 3)
            return 0;
        const double middle = rowCentres[rowCentres.size() / 2];
        const double ends = (rowCentres.first() + rowCentres.last()) / 2;
        return middle > ends + 0.5 ? 1 : middle < ends - 0.5 ? -1 : 0;
    }

    QPushButton *button(QStringView key) const
    {
        for (QPushButton *candidate : view->findChildren<QPushButton *>()) {
            if (candidate->text() == L10n::string(key))
                return candidate;
        }
        return nullptr;
    }

    void expectLooksLike(const QString &name)
    {
        processPendingEvents();
        EXPECT_TRUE(matchesReferenceScreenshot(
            view->grab().toImage(), u"Ask/AskPanel/Screenshots"_s, name));
    }

    void useArabic()
    {
        resources.writeTable(u"ar"_s,
            {{u"ask.title"_s, u"اسأل"_s}, {u"ask.service_label"_s, u"Quillo AI"_s},
                {u"ask.question"_s, u"السؤال"_s}, {u"ask.original"_s, u"النص المحدد"_s},
                {u"common.copy"_s, u"نسخ"_s}, {u"ask.copy_markdown"_s, u"نسخ Markdown"_s},
                {u"ask.close"_s, u"إغلاق"_s}, {u"ask.code"_s, u"رمز"_s},
                {u"ask.copy_code"_s, u"نسخ الرمز"_s}, {u"ask.retry"_s, u"إعادة المحاولة"_s},
                {u"ask.copy_question"_s, u"نسخ السؤال"_s},
                {u"ask.retry_cost"_s, u"تُرسل إعادة المحاولة طلبك مرة أخرى."_s},
                {u"ask.error.timedOut"_s, u"استغرق الخادم وقتًا طويلاً للرد. حاول مرة أخرى."_s}});
        L10n::setResourceDirectory(resources.path());
        L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
        processPendingEvents();
    }

    std::shared_ptr<FakeAskGenerator> generator = std::make_shared<FakeAskGenerator>();
    std::shared_ptr<FakeAskInsertionTarget> target = std::make_shared<FakeAskInsertionTarget>();
    AskSession session {generator};
    const QUuid exchangeID = QUuid::createUuid();
    InMemoryPasteboard pasteboard;
    FakeURLOpener opener;
    ManualClock clock;
    TemporaryResourceFolder resources;
    std::unique_ptr<AskResultView> view;
};

TEST_F(AskResultViewDesktopTest, AnAnswerWithEveryKindOfBlock)
{
    answerWith(AskResult {AskAction::answer, answerMarkdown, {}});
    show();
    expectLooksLike(u"ask-answer"_s);

    button(u"common.copy")->click();
    EXPECT_EQ(pasteboard.data(Pasteboard::plainTextType),
        SafeMarkdownDocument(answerMarkdown).plainText().toUtf8());
    button(u"ask.copy_markdown")->click();
    EXPECT_EQ(pasteboard.data(Pasteboard::plainTextType), answerMarkdown.toUtf8());
}

TEST_F(AskResultViewDesktopTest, AnAnswerShowsWhenItsDocumentIsBuiltAndCopyTakesThatDocument)
{
    answerWith(AskResult {AskAction::answer, u"# Older\n\nanswer"_s, {}});
    show(560, 480, false);
    // Not built by the interface thread while it makes the view.
    EXPECT_FALSE(view->findChild<SafeMarkdownView *>());
    ASSERT_TRUE(button(u"common.copy"));
    EXPECT_FALSE(button(u"common.copy")->isEnabled());
    EXPECT_TRUE(button(u"ask.copy_markdown")->isEnabled());

    // A newer answer arrives before the first one is built: only the newer one is shown.
    answerWith(AskResult {AskAction::answer, u"# Newer\n\n*answer*"_s, {}});
    ASSERT_TRUE(processEventsUntil([this] { return copyable(); }));
    EXPECT_EQ(shownAnswer(), u"Newer|answer"_s);
    button(u"common.copy")->click();
    EXPECT_EQ(pasteboard.data(Pasteboard::plainTextType), "Newer\n\nanswer");
}

// Space on Copy copies and shows the notice under the buttons; Copy keeps the keyboard focus
// then, and again when the notice goes 2 s later, so a second Space copies again.
TEST_F(AskResultViewDesktopTest, CopyKeepsTheFocusWhileItsNoticeComesAndGoes)
{
    answerWith(AskResult {AskAction::answer, u"Yes."_s, {}});
    show();
    ASSERT_TRUE(activateAndWait(*view));
    QPushButton *copy = button(u"common.copy");
    ASSERT_TRUE(copy);
    copy->setFocus(Qt::TabFocusReason);
    const auto pressSpace = [] {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QCoreApplication::sendEvent(focused, &press);
        QCoreApplication::sendEvent(focused, &release);
        processPendingEvents();
    };

    pressSpace();
    EXPECT_EQ(pasteboard.data(Pasteboard::plainTextType), "Yes.");
    EXPECT_TRUE(showsText(u"ask.copied"));
    EXPECT_EQ(QApplication::focusWidget(), copy);

    clock.advance(2s);
    processPendingEvents();
    EXPECT_FALSE(showsText(u"ask.copied"));
    EXPECT_EQ(QApplication::focusWidget(), copy);

    const qsizetype writes = pasteboard.history.size();
    pressSpace();
    EXPECT_EQ(pasteboard.history.size(), writes + 1);
}

// Tab walks from the selection's group through every link and code copy button of the answer in
// the order they are read, each shown in the scroll area, then on to the panel's buttons, and
// Shift+Tab walks back; the answer is long, so its views are made over many turns of the event
// loop, after the panel's buttons. Return on a link opens it.
TEST_F(AskResultViewDesktopTest, TabWalksTheAnswersLinksAndCopyButtonsInReadingOrder)
{
    QString markdown;
    QStringList expected {L10n::string(u"ask.original")};
    for (int index = 0; index < 24; ++index) {
        markdown += u"Paragraph %1 has a [link %1](https://example.com/%1) amid words that "
                    u"make it long enough to share its view with few others, %2.\n\n"_s.arg(index)
                        .arg(QString(u"and more words"_s).repeated(12));
        // A link reads with its host.
        expected.append(u"link %1 (example.com)"_s.arg(index));
        if (index % 8 == 3) {
            markdown += u"```\ncode %1\n```\n\n- an item with [item %1](https://example.com/i%1) "
                        u"and [its second](https://example.com/j%1)\n\n"_s.arg(index);
            // The copy button, then the code's area, which scrolls it sideways.
            expected.append({L10n::string(u"ask.copy_code"), u"QScrollArea"_s});
            expected.append({u"item %1 (example.com)"_s.arg(index), u"its second (example.com)"_s});
        }
    }
    expected.append({L10n::string(u"common.copy"), L10n::string(u"ask.copy_markdown"),
        L10n::string(u"ask.close")});
    answerWith(AskResult {AskAction::answer, markdown, {}});
    show(560, 250);
    // Some text views of the answer are taller than the scroll area.
    ASSERT_TRUE(activateAndWait(*view));
    QToolButton *selection = nullptr;
    for (QToolButton *candidate : view->findChildren<QToolButton *>()) {
        if (candidate->text() == L10n::string(u"ask.original"))
            selection = candidate;
    }
    ASSERT_TRUE(selection);
    selection->setFocus(Qt::TabFocusReason);
    QScrollArea *scroller = view->findChild<QScrollArea *>();
    const auto *tallest = std::ranges::max(view->findChildren<SafeMarkdownTextView *>(), {},
        [](const SafeMarkdownTextView *text) { return text->height(); });
    ASSERT_GT(tallest->height(), scroller->viewport()->height());

    const auto focused = [&]() -> QString {
        QWidget *now = QApplication::focusWidget();
        if (!now)
            return {};
        if (auto *text = qobject_cast<SafeMarkdownTextView *>(now)) {
            // The link is in the visible part of the scroll area.
            const QRect link = text->cursorRect().translated(text->viewport()->pos());
            const QRect shown(
                link.topLeft() + now->mapTo(scroller->viewport(), QPoint()), link.size());
            EXPECT_TRUE(scroller->viewport()->rect().contains(shown))
                << text->textCursor().selectedText().toStdString();
            return text->textCursor().selectedText();
        }
        if (auto *push = qobject_cast<QAbstractButton *>(now))
            return push->text();
        if (auto *area = qobject_cast<QScrollArea *>(now)) {
            // Its focus ring is drawn over the code it scrolls.
            const QColor edge = area->grab().toImage().pixelColor(1, area->height() / 2);
            const QColor ring = area->palette().color(QPalette::Highlight);
            EXPECT_LE(std::abs(edge.red() - ring.red()) + std::abs(edge.green() - ring.green())
                    + std::abs(edge.blue() - ring.blue()),
                24)
                << edge.name().toStdString() << " where the ring is " << ring.name().toStdString();
        }
        return QString::fromLatin1(now->metaObject()->className());
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(target, &down);
        QCoreApplication::sendEvent(target, &up);
        processPendingEvents();
    };

    QStringList forward {focused()};
    for (qsizetype step = 1; step < expected.size(); ++step) {
        press(Qt::Key_Tab);
        forward.append(focused());
    }
    EXPECT_EQ(forward.join(u" | "_s).toStdString(), expected.join(u" | "_s).toStdString());

    QStringList backward {focused()};
    for (qsizetype step = 1; step < expected.size(); ++step) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        backward.append(focused());
    }
    std::ranges::reverse(expected);
    EXPECT_EQ(backward.join(u" | "_s).toStdString(), expected.join(u" | "_s).toStdString());

    for (int step = 0; step < 3; ++step)
        press(Qt::Key_Tab);
    ASSERT_EQ(focused(), u"link 2 (example.com)"_s);
    EXPECT_TRUE(opener.openedURLs.isEmpty());
    press(Qt::Key_Return);
    EXPECT_EQ(opener.openedURLs, QList<QUrl> {QUrl(u"https://example.com/2"_s)});
}

// The question and the selection open like disclosure groups, and screen readers meet them so:
// buttons that are collapsed, then expanded once opened, never check boxes.
TEST_F(AskResultViewDesktopTest, TheCollapsedGroupsAreDisclosuresForScreenReaders)
{
    answerWith(AskResult {AskAction::answer, u"Yes."_s, {}});
    show();
    for (const char16_t *titleKey : {u"ask.question", u"ask.original"}) {
        SCOPED_TRACE(QString::fromUtf16(titleKey).toStdString());
        QToolButton *toggle = groupToggle(titleKey);
        ASSERT_TRUE(toggle);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(toggle);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Button);
        EXPECT_TRUE(read->state().expandable);
        EXPECT_TRUE(read->state().collapsed);
        EXPECT_FALSE(read->state().expanded);
        EXPECT_FALSE(read->state().checkable);

        toggle->click();
        read = QAccessible::queryAccessibleInterface(toggle);
        EXPECT_TRUE(read->state().expanded);
        EXPECT_FALSE(read->state().collapsed);
        EXPECT_FALSE(read->state().checked);
    }
}

// A collapsed group's chevron points along the reading direction: to the right in English, to
// the left in Arabic, also once the language changes under a shown view.
TEST_F(AskResultViewDesktopTest, ACollapsedGroupsChevronPointsAlongTheReadingDirection)
{
    const auto expectChevronsPoint = [this](int direction, const char *when) {
        for (const char16_t *titleKey : {u"ask.question", u"ask.original"}) {
            QToolButton *toggle = groupToggle(titleKey);
            ASSERT_TRUE(toggle) << when;
            EXPECT_EQ(chevronDirection(*toggle), direction)
                << when << ", " << QString::fromUtf16(titleKey).toStdString();
        }
    };
    answerWith(AskResult {AskAction::answer, u"Yes."_s, {}});
    show();
    expectChevronsPoint(1, "in English");
    useArabic();
    expectChevronsPoint(-1, "after the language changed");
    answerWith(AskResult {AskAction::answer, u"نعم."_s, {}});
    show();
    expectChevronsPoint(-1, "made in Arabic");
}

// A change of the interface language writes the answer's texts anew where they are: the focused
// group keeps the focus and stays open, and the answer its scroll position.
TEST_F(AskResultViewDesktopTest, ALanguageChangeKeepsTheFocusedGroupAndTheScrollPosition)
{
    answerWith(AskResult {AskAction::answer, answerMarkdown, {}});
    show(560, 360);
    ASSERT_TRUE(activateAndWait(*view));
    QPointer<QToolButton> question = groupToggle(u"ask.question");
    ASSERT_TRUE(question);
    question->setFocus(Qt::TabFocusReason);
    question->click();
    QScrollBar *scroll = view->findChild<QScrollArea *>()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum() / 2);
    const int offset = scroll->value();

    useArabic();
    ASSERT_TRUE(question) << "the group is kept";
    EXPECT_EQ(question->text(), u"السؤال"_s);
    EXPECT_TRUE(question->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), question);
    EXPECT_EQ(view->findChild<QScrollArea *>()->verticalScrollBar()->value(), offset);
    EXPECT_TRUE(button(u"ask.copy_code")) << "the code block's button reads in Arabic";
}

TEST_F(AskResultViewDesktopTest, EveryTextOfTheScrollAreaCanBeSelected)
{
    struct Case
    {
        const char *name;
        std::variant<AskResult, AskFailure> reply;
    };
    const Case cases[] = {
        {"a retryable failure", AskFailure::timedOut},
        {"a failure without retry", AskFailure::noSpeech},
        {"refused", AskFailure::refused},
        {"a replacement", AskResult {AskAction::replaceSelection, {}, u"Hello."_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(c.reply);
        show();
        const auto *scroller = view->findChild<QScrollArea *>();
        ASSERT_TRUE(scroller && scroller->widget());
        int texts = 0;
        for (const QLabel *label : scroller->widget()->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue;
            ++texts;
            EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse))
                << label->text().toStdString();
        }
        EXPECT_GT(texts, 0);
        if (const auto *failure = std::get_if<AskFailure>(&c.reply)) {
            const QString message = localizedDescription(*failure);
            const auto labels = scroller->widget()->findChildren<QLabel *>();
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                [&message](const QLabel *label) { return label->text() == message; }));
        }
    }
}

TEST_F(AskResultViewDesktopTest, AFailureWithRetry)
{
    answerWith(AskFailure::timedOut);
    show();
    expectLooksLike(u"ask-failure-retry"_s);

    QList<QUuid> retried;
    QObject::connect(view.get(), &AskResultView::retryRequested,
        [&retried](const QUuid &id) { retried.append(id); });
    button(u"ask.retry")->click();
    EXPECT_EQ(retried, QList<QUuid> {exchangeID});
}

TEST_F(AskResultViewDesktopTest, AReplacementIsOfferedWhileItsTargetStaysValid)
{
    session.setWriteBackAllowed(true);
    answerWith(AskResult {AskAction::replaceSelection, {}, u"Let us meet on Monday."_s});
    show();
    ASSERT_TRUE(button(u"ask.replace"));
    EXPECT_TRUE(button(u"ask.replace")->isEnabled());
    EXPECT_FALSE(showsText(u"ask.error.targetChanged"));
    expectLooksLike(u"ask-replacement"_s);

    target->valid = false;
    clock.advance(500ms);
    processPendingEvents();
    EXPECT_FALSE(button(u"ask.replace")->isEnabled());
    EXPECT_TRUE(showsText(u"ask.error.targetChanged"));
}

TEST_F(AskResultViewDesktopTest, ButtonsStackInANarrowPanel)
{
    answerWith(AskResult {AskAction::answer, u"Yes."_s, {}});
    show(260, 400);
    const QPushButton *copy = button(u"common.copy");
    const QPushButton *close = button(u"ask.close");
    ASSERT_TRUE(copy && close);
    EXPECT_EQ(copy->x(), close->x());
    EXPECT_GT(close->y(), copy->y());
}

TEST_F(AskResultViewDesktopTest, ALanguageChangeRendersEveryLabelAgain)
{
    answerWith(AskResult {AskAction::answer, u"Yes."_s, {}});
    show();
    ASSERT_TRUE(button(u"ask.close"));
    useArabic();
    const QPushButton *close = button(u"ask.close");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), u"إغلاق"_s);
    EXPECT_TRUE(showsText(u"ask.title"));
    // The view is its window's scope: the direction and the locale follow the language too.
    EXPECT_EQ(close->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(close->locale(), QLocale(u"ar"_s));

    L10n::setInterfaceLanguage(InterfaceLanguage::english);
    processPendingEvents();
    EXPECT_EQ(button(u"ask.close")->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(view->locale(), QLocale(u"en"_s));
}

TEST_F(AskResultViewDesktopTest, AnAnswerAndAFailureInArabic)
{
    useArabic();
    answerWith(
        AskResult {AskAction::answer,
            u"## ثلاث خطوات\n\n1. احجز **الغرفة 4B**\n2. أرسل `agenda`\n\n"
            "| اليوم | الوقت |\n|-----|------|\n| الاثنين | 10:00 |\n\n```\nmeet --room 4B\n```"_s,
            {}},
        u"لنلتقِ يوم الاثنين."_s);
    show();
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    expectLooksLike(u"ask-answer-arabic"_s);

    answerWith(AskFailure::timedOut, u"لنلتقِ يوم الاثنين."_s);
    show();
    expectLooksLike(u"ask-failure-retry-arabic"_s);
}

} // namespace
