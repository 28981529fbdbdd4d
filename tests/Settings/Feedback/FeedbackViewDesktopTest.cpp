#include "Settings/Feedback/FeedbackView.h"

#include "Fakes/DrawnColours.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FolderFile.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/PendingReply.h"
#include "Fakes/RealKeyboard.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/WindowActivation.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/Feedback/FeedbackFileDialog.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/MainPageColors.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// What a screen reader says for the control with the focus.
QString focusedName()
{
    QWidget *focused = QApplication::focusWidget();
    QAccessibleInterface *element
        = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    return element ? element->text(QAccessible::Name) : u"(no focus)"_s;
}

// The feedback window as the coordinator makes it, over a draft from Ada whose submissions wait
// for the test's answer.
class FeedbackViewDesktopTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        presentation.setAccountEmail(u"ada@example.com"_s);
    }
    void TearDown() override
    {
        window.close();
        processPendingEvents();
        LocalizationFixture::TearDown();
    }

    QWidget &show()
    {
        window.showWindow();
        processPendingEvents();
        return *window.window();
    }
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return window.window()->findChild<T *>(name);
    }
    QPlainTextEdit *editor() const { return find<QPlainTextEdit>(u"feedback.editor"_s); }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }
    QLabel *label(const QString &name) const { return find<QLabel>(name); }
    QList<QWidget *> rows() const
    {
        return window.window()->findChildren<QWidget *>(u"feedback.attachment"_s);
    }

    QString file(const QString &name, const QByteArray &content)
    {
        return writeFolderFile(folder, name, content);
    }
    // Picks the files in the dialog and waits until they were read.
    void attach(const std::optional<QStringList> &paths)
    {
        FeedbackFileDialog::setNextAnswer(paths);
        button(u"feedback.attachments.add"_s)->click();
        EXPECT_TRUE(processEventsUntil([&] { return !presentation.isAddingAttachments(); }));
        processPendingEvents();
    }
    void type(const QString &text)
    {
        editor()->insertPlainText(text);
        processPendingEvents();
    }

    QTemporaryDir folder;
    std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
    PendingReply<FeedbackPresentation::SubmissionResult> reply;
    QList<QList<FeedbackUpload>> sent;
    FeedbackPresentation presentation {pasteboard,
        [this](QString,
            QList<FeedbackUpload> uploads) -> QCoro::Task<FeedbackPresentation::SubmissionResult> {
            sent.append(uploads);
            const auto answer = co_await reply.wait({});
            co_return answer.value_or(Cancellation {});
        }};
    InMemoryPreferenceDatabase preferences;
    UtilityWindowController window {
        {
            .titleKey = u"feedback.title"_s,
            .initialSize = {600, 560},
            .minimumSize = {520, 460},
            .frameName = std::nullopt,
            .makeContent = [this] { return new FeedbackView(presentation); },
        },
        preferences};
};

TEST_F(FeedbackViewDesktopTest, TheCounterAndTheButtonsFollowTheTrimmedDescription)
{
    struct Case
    {
        const char *name;
        QString text;
        QString counter;
        bool overLimit;
        bool canSend;
    };
    const Case cases[] {
        {"only blanks", u"  \n "_s, u"0 / 4000"_s, false, false},
        {"blanks around", u"\n Hi \n"_s, u"2 / 4000"_s, false, true},
        // Counted in scalars, as the server counts.
        {"emoji with a skin tone", u"👍🏽"_s, u"2 / 4000"_s, false, true},
        {"at the limit", QString(4000, u'a'), u"4000 / 4000"_s, false, true},
        {"past the limit", QString(4001, u'a'), u"4001 / 4000"_s, true, false},
    };
    show();
    for (const Case &c : cases) {
        editor()->clear();
        type(c.text);
        EXPECT_EQ(label(u"feedback.counter"_s)->text(), c.counter) << c.name;
        EXPECT_EQ(label(u"feedback.too_long"_s)->isVisible(), c.overLimit) << c.name;
        EXPECT_EQ(mostSaturatedColour(*label(u"feedback.counter"_s)) == mainPageWarningColor(),
            c.overLimit)
            << c.name << ": in full orange past the limit, else grey";
        EXPECT_EQ(button(u"feedback.copy"_s)->isEnabled(), c.canSend) << c.name;
        EXPECT_EQ(button(u"feedback.submit"_s)->isEnabled(), c.canSend) << c.name;
    }

    // Without a sender nothing can be sent, while the text can still be copied.
    presentation.clearAccount();
    processPendingEvents();
    type(u"Hello"_s);
    EXPECT_FALSE(find(u"feedback.account"_s)->isVisibleTo(window.window()));
    EXPECT_FALSE(button(u"feedback.submit"_s)->isEnabled());
    button(u"feedback.copy"_s)->click();
    EXPECT_EQ(label(u"feedback.status"_s)->text(), L10n::string(u"feedback.copied"));
}

TEST_F(FeedbackViewDesktopTest, FilesAreAttachedThroughTheDialogAndRemovedByTheirRows)
{
    show();
    EXPECT_EQ(label(u"feedback.account"_s)->text(),
        L10n::format(u"feedback.submitted_as", {u"ada@example.com"_s}));
    EXPECT_FALSE(find(u"feedback.attachments.summary"_s)->isVisibleTo(window.window()));

    // A cancelled dialog changes nothing.
    attach(std::nullopt);
    EXPECT_TRUE(rows().isEmpty());

    const QString longName = QString(120, u'n') + u".txt"_s;
    attach(QStringList {
        file(u"screen.png"_s, pngSignature + QByteArray(1492, 'x')), file(longName, "notes")});
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(label(u"feedback.attachments.summary"_s)->text(),
        L10n::format(u"feedback.attachments.summary", {u"2"_s, u"1.5 kB"_s}));
    // A long name stays on one line, shortened in its middle.
    auto *name = rows().at(1)->findChild<QLabel *>(u"feedback.attachment.name"_s);
    EXPECT_EQ(name->text(), longName);
    EXPECT_LE(name->sizeHint().height(), name->fontMetrics().height() + 4);

    // An unsupported file is refused with its message and adds nothing.
    attach(QStringList {file(u"report.docx"_s, "PK")});
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(label(u"feedback.status"_s)->text(),
        L10n::string(u"feedback.error.unsupported_attachment"));

    // Five files disable the add button; removing one enables it and clears the status line.
    attach(QStringList {file(u"a.txt"_s, "a"), file(u"b.txt"_s, "b"), file(u"c.txt"_s, "c")});
    EXPECT_EQ(rows().size(), 5);
    EXPECT_FALSE(button(u"feedback.attachments.add"_s)->isEnabled());
    presentation.copyDraft();
    rows().at(0)->findChild<QToolButton *>(u"feedback.attachment.remove"_s)->click();
    processPendingEvents();
    EXPECT_EQ(rows().size(), 4);
    EXPECT_TRUE(button(u"feedback.attachments.add"_s)->isEnabled());
    EXPECT_FALSE(label(u"feedback.status"_s)->isVisibleTo(window.window()));
    EXPECT_EQ(presentation.attachments().first().filename, longName);
}

TEST_F(FeedbackViewDesktopTest, SendingShowsItsProgressThenTheOutcome)
{
    show();
    type(u"The shortcut stops working."_s);
    attach(QStringList {file(u"app.log"_s, "started")});
    QPushButton *submit = button(u"feedback.submit"_s);

    submit->click();
    ASSERT_TRUE(processEventsUntil([&] { return !sent.isEmpty(); }));
    EXPECT_EQ(submit->text(), L10n::string(u"feedback.submitting"));
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_FALSE(editor()->isEnabled());
    EXPECT_FALSE(button(u"feedback.attachments.add"_s)->isEnabled());
    EXPECT_FALSE(button(u"feedback.copy"_s)->isEnabled());
    EXPECT_FALSE(rows().first()->findChild<QToolButton *>()->isEnabled());
    EXPECT_TRUE(window.window()->findChild<ActivityIndicator *>()->isVisible());

    // A failure keeps the draft and says why, until the next keystroke.
    reply.resolve(FeedbackSubmissionError::rateLimited);
    ASSERT_TRUE(processEventsUntil([&] { return !presentation.isSubmitting(); }));
    processPendingEvents();
    QLabel *status = label(u"feedback.status"_s);
    EXPECT_EQ(status->text(), L10n::string(u"feedback.error.rate_limited"));
    EXPECT_TRUE(status->styleSheet().isEmpty());
    EXPECT_EQ(editor()->toPlainText(), u"The shortcut stops working."_s);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(submit->text(), L10n::string(u"feedback.submit"));
    EXPECT_TRUE(editor()->isEnabled());
    type(u" "_s);
    EXPECT_FALSE(status->isVisibleTo(window.window()));

    // A success empties the form and says so in green.
    submit->click();
    ASSERT_TRUE(processEventsUntil([&] { return sent.size() == 2; }));
    reply.resolve(FeedbackSubmission {u"abcdefghijklmno"_s});
    ASSERT_TRUE(processEventsUntil([&] { return !presentation.isSubmitting(); }));
    processPendingEvents();
    EXPECT_EQ(status->text(), L10n::string(u"feedback.submitted"));
    EXPECT_TRUE(status->styleSheet().contains(u"rgba(%1, %2, %3"_s.arg(brandGreen().red())
                                                  .arg(brandGreen().green())
                                                  .arg(brandGreen().blue())));
    EXPECT_TRUE(editor()->toPlainText().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(find(u"feedback.attachments.summary"_s)->isVisibleTo(window.window()));
    EXPECT_EQ(label(u"feedback.counter"_s)->text(), u"0 / 4000"_s);
}

TEST_F(FeedbackViewDesktopTest, ALanguageChangeRereadsEveryText)
{
    show();
    attach(QStringList {file(u"notes.txt"_s, "notes")});
    TemporaryResourceFolder resources;
    resources.writeTable(u"en"_s,
        {{u"feedback.submitted_as"_s, u"From %@"_s},
            {u"feedback.attachments.summary"_s, u"%1$@ file, %2$@"_s},
            {u"feedback.attachments.remove"_s, u"Drop %@"_s}, {u"feedback.submit"_s, u"Go"_s}});
    L10n::setResourceDirectory(resources.path());
    L10n::setInterfaceLanguage(InterfaceLanguage::english);
    L10n::notifier()->post(InterfaceLanguage::english);
    processPendingEvents();
    EXPECT_EQ(label(u"feedback.account"_s)->text(), u"From ada@example.com"_s);
    EXPECT_EQ(label(u"feedback.attachments.summary"_s)->text(), u"1 file, 5 bytes"_s);
    EXPECT_EQ(rows().first()->findChild<QToolButton *>()->accessibleName(), u"Drop notes.txt"_s);
    EXPECT_EQ(button(u"feedback.submit"_s)->text(), u"Go"_s);
}

// The form by keyboard alone, with real key presses: Tab follows the order on screen, a removed
// row hands the focus to its neighbour, a language change leaves the focus where it is, and a
// submission keeps the focus in the window and gives it back with its outcome.
TEST_F(FeedbackViewDesktopTest, TheKeyboardKeepsItsPlaceThroughTheForm)
{
    QWidget &shown = show();
    ASSERT_TRUE(activateAndWait(shown));
    RealKeyboard keyboard;
    type(u"The shortcut stops working."_s);
    attach(QStringList {file(u"a.txt"_s, "a"), file(u"b.txt"_s, "b"), file(u"c.txt"_s, "c")});
    const auto remove
        = [](const QString &name) { return L10n::format(u"feedback.attachments.remove", {name}); };
    const QString add = L10n::string(u"feedback.attachments.add");
    const QString copy = L10n::string(u"feedback.copy");
    const QString send = L10n::string(u"feedback.submit");

    editor()->setFocus(Qt::TabFocusReason);
    QStringList stops;
    for (int press = 0; press < 6; ++press) {
        ASSERT_TRUE(keyboard.press(Qt::Key_Tab));
        stops.append(focusedName());
    }
    EXPECT_EQ(stops,
        (QStringList {
            add, remove(u"a.txt"_s), remove(u"b.txt"_s), remove(u"c.txt"_s), copy, send}));
    QStringList back;
    for (int press = 0; press < 5; ++press) {
        ASSERT_TRUE(keyboard.press(Qt::Key_Backtab));
        back.append(focusedName());
    }
    EXPECT_EQ(back,
        (QStringList {copy, remove(u"c.txt"_s), remove(u"b.txt"_s), remove(u"a.txt"_s), add}));

    // Space on a Remove: the next row's Remove takes the focus, the other rows stay as they were.
    const QPointer<QWidget> rowA = rows().at(0);
    ASSERT_TRUE(keyboard.press(Qt::Key_Tab));
    ASSERT_TRUE(keyboard.press(Qt::Key_Tab));
    ASSERT_EQ(focusedName(), remove(u"b.txt"_s));
    ASSERT_TRUE(keyboard.press(Qt::Key_Space));
    EXPECT_EQ(presentation.attachments().size(), 2);
    EXPECT_EQ(focusedName(), remove(u"c.txt"_s));
    EXPECT_EQ(rows().value(0), rowA.data());
    // The last row's Remove hands it to the row before.
    ASSERT_TRUE(keyboard.press(Qt::Key_Space));
    EXPECT_EQ(focusedName(), remove(u"a.txt"_s));
    EXPECT_EQ(rows().size(), 1);

    // A language change renames the focused Remove and leaves it the focus.
    QWidget *const focusedRemove = QApplication::focusWidget();
    L10n::setInterfaceLanguage(InterfaceLanguage::french);
    processPendingEvents();
    EXPECT_EQ(QApplication::focusWidget(), focusedRemove);
    EXPECT_EQ(focusedName(), L10n::format(u"feedback.attachments.remove", {u"a.txt"_s}));
    EXPECT_EQ(rows().value(0), rowA.data());
    L10n::setInterfaceLanguage(InterfaceLanguage::english);
    processPendingEvents();

    // The only Remove hands the focus to the add button.
    ASSERT_TRUE(keyboard.press(Qt::Key_Space));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(focusedName(), add);

    // While it sends, the form holds the focus under its name; a failure gives it back to Send,
    // which tells why, and the status line is the Tab stop before Copy Message.
    button(u"feedback.submit"_s)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keyboard.press(Qt::Key_Space));
    ASSERT_TRUE(processEventsUntil([&] { return sent.size() == 1; }));
    EXPECT_EQ(QApplication::focusWidget(), find(u"feedback.view"_s));
    EXPECT_EQ(focusedName(), L10n::string(u"feedback.title"));
    reply.resolve(FeedbackSubmissionError::network);
    ASSERT_TRUE(processEventsUntil([&] { return !presentation.isSubmitting(); }));
    processPendingEvents();
    EXPECT_EQ(focusedName(), send);
    const QString failure = L10n::string(u"feedback.error.network");
    EXPECT_EQ(button(u"feedback.submit"_s)->accessibleDescription(), failure);
    ASSERT_TRUE(keyboard.press(Qt::Key_Backtab));
    ASSERT_TRUE(keyboard.press(Qt::Key_Backtab));
    EXPECT_EQ(QApplication::focusWidget(), label(u"feedback.status"_s));
    EXPECT_EQ(focusedName(), failure);

    // A sent draft empties the form: the editor takes the focus.
    button(u"feedback.submit"_s)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keyboard.press(Qt::Key_Space));
    ASSERT_TRUE(processEventsUntil([&] { return sent.size() == 2; }));
    reply.resolve(FeedbackSubmission {u"abcdefghijklmno"_s});
    ASSERT_TRUE(processEventsUntil([&] { return !presentation.isSubmitting(); }));
    processPendingEvents();
    EXPECT_EQ(QApplication::focusWidget(), editor());
}

// "Add Files…" pressed from the keyboard has the focus again once the dialog closes, whether it
// chose files or was cancelled, and Return presses it as Space does.
TEST_F(FeedbackViewDesktopTest, TheFileDialogGivesTheFocusBackToAddFiles)
{
    QWidget &shown = show();
    ASSERT_TRUE(activateAndWait(shown));
    RealKeyboard keyboard;
    QPushButton *add = button(u"feedback.attachments.add"_s);
    const struct
    {
        const char *name;
        Qt::Key key;
        std::optional<QStringList> answer;
        qsizetype attached;
    } cases[] = {
        {"a chosen file", Qt::Key_Space, QStringList {file(u"a.txt"_s, "a")}, 1},
        {"cancelled", Qt::Key_Space, std::nullopt, 1},
        {"a chosen file by Return", Qt::Key_Return, QStringList {file(u"b.txt"_s, "b")}, 2},
        {"a chosen file by Enter", Qt::Key_Enter, QStringList {file(u"c.txt"_s, "c")}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        add->setFocus(Qt::TabFocusReason);
        FeedbackFileDialog::setNextAnswer(c.answer);
        ASSERT_TRUE(keyboard.press(c.key));
        ASSERT_TRUE(processEventsUntil([&] {
            return presentation.attachments().size() == c.attached
                && !presentation.isAddingAttachments();
        }));
        processPendingEvents();
        EXPECT_EQ(QApplication::focusWidget(), add) << focusedName().toStdString();
    }
}

// How the form looks with two attachments and an error, in English and in Arabic (the English
// texts laid out right to left).
class FeedbackViewScreenshotsDesktopTest
    : public FeedbackViewDesktopTest
    , public testing::WithParamInterface<InterfaceLanguage>
{ };

TEST_P(FeedbackViewScreenshotsDesktopTest, TwoAttachmentsAndAnError)
{
    L10n::setInterfaceLanguage(GetParam());
    processPendingEvents();
    QWidget &shown = show();
    shown.resize(600, 560);
    type(u"When I press the shortcut in the terminal, nothing is typed."_s);
    attach(QStringList {file(u"terminal-screenshot.png"_s, pngSignature + QByteArray(240000, 'x')),
        file(u"quillo.log"_s, QByteArray(5300, 'l'))});
    attach(QStringList {file(u"report.docx"_s, "PK")});
    processPendingEvents();
    const QString name
        = GetParam() == InterfaceLanguage::arabic ? u"feedback-arabic"_s : u"feedback"_s;
    // The whole column, also what lies below the window's fold.
    QWidget *column = shown.findChild<QScrollArea *>()->widget();
    EXPECT_TRUE(matchesReferenceScreenshot(
        column->grab().toImage(), u"Settings/Feedback/Screenshots"_s, name));
}

INSTANTIATE_TEST_SUITE_P(Languages, FeedbackViewScreenshotsDesktopTest,
    testing::Values(InterfaceLanguage::english, InterfaceLanguage::arabic),
    [](const testing::TestParamInfo<InterfaceLanguage> &info) {
        return info.param == InterfaceLanguage::arabic ? "Arabic" : "English";
    });

} // namespace
