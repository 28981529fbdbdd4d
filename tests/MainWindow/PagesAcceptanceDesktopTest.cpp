#include "Ask/AskPanel/AskResultPanel.h"
#include "Ask/AskPanel/AskResultView.h"
#include "Ask/AskPanel/AskResultWindowController.h"
#include "Ask/AskPanel/SafeMarkdownView.h"
#include "Ask/Exchange/AskSession.h"
#include "Fakes/AccessibilityTreeWalker.h"
#include "Fakes/AppModelFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAskGenerator.h"
#include "Fakes/FakeContacts.h"
#include "Fakes/FakePanelDesktop.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/FakeVocabularyClient.h"
#include "Fakes/FocusInView.h"
#include "Fakes/FolderFile.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/RealKeyboard.h"
#include "Fakes/RunTask.h"
#include "Fakes/VocabularyTerms.h"
#include "Fakes/WindowActivation.h"
#include "History/HistoryStore.h"
#include "MainWindow/MainView.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"
#include "Settings/Feedback/FeedbackFileDialog.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Settings/Feedback/FeedbackView.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"
#include "Vocabulary/VocabularyPage/VocabularyFileDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

// Every window and sheet of the program as a keyboard and screen-reader user meets it: each control
// a user can operate is operated (menus have each item chosen, confirmations are answered no and
// then yes), Tab and Shift+Tab go round the window through named controls that show their focus
// and are shown whole, a dictation takes the focus from none of them whether the window is active
// or not, and meanwhile a screen reader's review mode reads the whole accessibility tree in a loop.

namespace {

QuilloAccountSession adaSession()
{
    return {.token = u"token"_s,
        .userID = u"user12345678901"_s,
        .email = u"ada@example.com"_s,
        .verified = true,
        .name = u"Ada Lovelace"_s,
        .initials = u"AL"_s};
}

std::string describe(const QWidget *widget)
{
    return widget
        ? (QString::fromLatin1(widget->metaObject()->className()) + u" "_s + widget->objectName())
              .toStdString()
        : "nothing";
}

QString accessibleName(QWidget &widget)
{
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&widget);
    return element ? element->text(QAccessible::Name) : QString();
}

// What the control holds, which a screen reader reads as its value and never as its name.
QString valueOf(QWidget &control)
{
    if (auto *list = qobject_cast<QComboBox *>(&control))
        return list->currentText();
    if (auto *field = qobject_cast<QLineEdit *>(&control))
        return field->text();
    if (auto *box = qobject_cast<QAbstractSpinBox *>(&control))
        return box->text();
    if (auto *editor = qobject_cast<QPlainTextEdit *>(&control))
        return editor->toPlainText();
    if (auto *editor = qobject_cast<QTextEdit *>(&control))
        return editor->toPlainText();
    return {};
}

// Named by its label: a name, and not the value the control holds.
void expectNamedByItsLabel(QWidget &control)
{
    const QString name = accessibleName(control);
    EXPECT_FALSE(name.isEmpty()) << describe(&control) << " has no name";
    const QString value = valueOf(control);
    EXPECT_TRUE(value.isEmpty() || name != value)
        << describe(&control) << " is named by its value \"" << value.toStdString() << "\"";
}

// Handles whatever a control opens above the window, also inside the event loop of a menu's or a
// dialog's exec: a menu has its item `choice` chosen by keyboard (and its items counted), any
// other pop-up is closed, and a modal dialog is cancelled unless `keepsDialogs`.
class TransientWindows
{
public:
    TransientWindows()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] { handle(); });
        timer.start();
    }
    ~TransientWindows() { closeNow(); }

    // Handles what is open until nothing is.
    void closeNow()
    {
        for (int round = 0; round < 10; ++round) {
            processPendingEvents();
            if (!handle())
                return;
        }
    }

    std::optional<int> choice;
    // The items of the last menu shown; -1 when none showed since it was reset.
    int menuItems = -1;
    QStringList chosen;
    bool keepsDialogs = false;

private:
    bool handle()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            auto *menu = qobject_cast<QMenu *>(popup);
            QList<QAction *> items;
            for (QAction *action : menu ? menu->actions() : QList<QAction *> {}) {
                if (action->isVisible() && action->isEnabled() && !action->isSeparator()
                    && !action->menu())
                    items.append(action);
            }
            menuItems = int(items.size());
            if (menu && choice && *choice < items.size()) {
                QAction *item = items[*choice];
                choice.reset();
                chosen.append(item->text());
                menu->setActiveAction(item);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                popup->close();
            }
            return true;
        }
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            dialog && !keepsDialogs) {
            dialog->reject();
            return true;
        }
        return false;
    }

    QTimer timer;
};

// The controls of `scope` a user can operate now, in the order of the focus chain: every visible,
// enabled Tab stop but a text to read.
QList<QPointer<QWidget>> operableControls(QWidget &scope)
{
    QList<QPointer<QWidget>> controls;
    QWidget *next = &scope;
    do {
        if (scope.isAncestorOf(next) && next->isVisible() && next->isEnabled()
            && (next->focusPolicy() & Qt::TabFocus) && !qobject_cast<QLabel *>(next))
            controls.append(next);
        next = next->nextInFocusChain();
    } while (next != &scope);
    return controls;
}

// Operates `control` as the user does: a click on a button, typing and erasing a letter in a text
// field, the Down key in a list, Space on any other control.
void operate(QWidget &control)
{
    if (qobject_cast<QAbstractButton *>(&control)) {
        QTest::mouseClick(&control, Qt::LeftButton, {}, control.rect().center());
        return;
    }
    control.setFocus(Qt::TabFocusReason);
    const bool isText = qobject_cast<QLineEdit *>(&control)
        || qobject_cast<QPlainTextEdit *>(&control) || qobject_cast<QTextEdit *>(&control)
        || qobject_cast<QAbstractSpinBox *>(&control);
    if (isText) {
        QTest::keyClick(&control, Qt::Key_A);
        QTest::keyClick(&control, Qt::Key_Backspace);
    } else if (qobject_cast<QComboBox *>(&control) || qobject_cast<QAbstractItemView *>(&control)) {
        QTest::keyClick(&control, Qt::Key_Down);
    } else {
        QTest::keyClick(&control, Qt::Key_Space);
    }
}

void expectKeyboardRounds(RealKeyboard &keyboard, QWidget &window, QWidget &start,
    const std::function<void(DictationPhase)> &setPhase);

// Operates every control of `scope()` once, and each item of a menu a control opens: first with
// every confirmation answered no, from the top; then answered yes, from the bottom, so that each
// row's own actions run before those of the page on all its rows. A control is known by its kind,
// name and accessible name, and its place among the controls so known: content made anew and rows
// removed leave the others known. A popover a control opens is gone round by keyboard before it
// closes. Returns the controls operated and the menu items chosen.
QStringList operateEverything(
    RealKeyboard &keyboard, const std::function<QWidget &()> &scope, TransientWindows &transient)
{
    QStringList operated;
    QStringList popoversRound;
    for (const bool confirm : {false, true}) {
        QStringList done;
        QHash<QString, int> nextItem;
        for (int operation = 0; operation < 400; ++operation) {
            QList<QPointer<QWidget>> controls = operableControls(scope());
            if (confirm)
                std::reverse(controls.begin(), controls.end());
            QStringList seen;
            QPointer<QWidget> control;
            QString key;
            for (const QPointer<QWidget> &candidate : controls) {
                const QString kind = QString::fromStdString(describe(candidate)) + u" "_s
                    + accessibleName(*candidate);
                const QString candidateKey = kind + u" #"_s + QString::number(seen.count(kind));
                seen.append(kind);
                if (!done.contains(candidateKey)) {
                    control = candidate;
                    key = candidateKey;
                    break;
                }
            }
            if (!control)
                break;
            SCOPED_TRACE(key.toStdString());
            int &item = nextItem[key];
            ConfirmationAlert::setNextAnswer(confirm);
            VocabularyFileDialog::setNextAnswer(QString());
            transient.choice = item;
            transient.menuItems = -1;
            operate(*control);
            processPendingEvents();
            if (QWidget *popover = QApplication::activePopupWidget();
                popover && !qobject_cast<QMenu *>(popover)) {
                const QString kind = QString::fromStdString(describe(popover));
                if (!popoversRound.contains(kind)) {
                    popoversRound.append(kind);
                    operated.append(u"popover "_s + kind);
                    QWidget *focused = popover->focusWidget();
                    expectKeyboardRounds(keyboard, *popover, focused ? *focused : *popover, {});
                }
            }
            transient.closeNow();
            transient.choice.reset();
            // A menu's control is operated again for each of its items.
            if (transient.menuItems > item + 1) {
                ++item;
            } else {
                done.append(key);
                operated.append(key);
            }
        }
        EXPECT_GT(done.size(), 0);
    }
    operated += transient.chosen;
    return operated;
}

// The picture of `control` with what the window draws around it, where a page may draw its ring.
QImage lookOf(QWidget &control)
{
    QWidget *window = control.window();
    const QRect place(control.mapTo(window, QPoint()), control.size());
    return window->grab(place.adjusted(-8, -8, 8, 8)).toImage();
}

// Presses Tab (or Shift+Tab) through `window` from `start` until the focus comes back to a control
// it was on: the focus is always on a control of the window named by its label, shown whole inside
// the visible part of its scroll areas, and looking otherwise than without the focus. Returns the
// controls in the order visited.
QList<QWidget *> tabRound(RealKeyboard &keyboard, QWidget &window, QWidget &start, bool backwards)
{
    if (!window.isVisible()) {
        ADD_FAILURE() << describe(&window) << " is not shown";
        return {};
    }
    if (!activateAndWait(window)) {
        ADD_FAILURE() << describe(&window) << " never became the active window";
        return {};
    }
    start.setFocus(Qt::TabFocusReason);
    processPendingEvents();
    QList<QWidget *> stops;
    QPointer<QWidget> previous;
    QImage previousLook;
    // A popover holds the keyboard while it is open: its keys come to it through its own window.
    const auto pressTab = [&] {
        if (window.windowType() != Qt::Popup)
            return keyboard.press(backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(window.windowHandle(), &event);
        }
        processPendingEvents();
        return true;
    };
    for (int press = 0; press < 300; ++press) {
        if (!pressTab()) {
            ADD_FAILURE() << "the window lost the keyboard after " << press << " presses";
            break;
        }
        QWidget *focused = QApplication::focusWidget();
        if (previous && previous != focused && previous->isVisible()) {
            EXPECT_NE(lookOf(*previous), previousLook)
                << describe(previous) << " looks the same with and without the focus";
        }
        if (!focused) {
            ADD_FAILURE() << "no focus after " << press << " presses";
            break;
        }
        // Tab may stop more than once in one control (the links of a text).
        if (!stops.isEmpty() && focused == stops.last())
            continue;
        if (stops.contains(focused)) {
            EXPECT_EQ(focused, stops.first())
                << "the round closed on " << describe(focused) << ", not where it began";
            break;
        }
        stops.append(focused);
        EXPECT_EQ(focused->window(), &window) << describe(focused);
        expectNamedByItsLabel(*focused);
        EXPECT_TRUE(liesInVisiblePart(*focused)) << describe(focused);
        previous = focused;
        previousLook = lookOf(*focused);
    }
    return stops;
}

// Tab and Shift+Tab go round `window` through the same controls, in opposite orders; each control
// focused before a dictation still has the focus after it, with the window active and with another
// window active (without `setPhase`, no dictation runs).
void expectKeyboardRounds(RealKeyboard &keyboard, QWidget &window, QWidget &start,
    const std::function<void(DictationPhase)> &setPhase)
{
    const QList<QWidget *> forwards = tabRound(keyboard, window, start, false);
    EXPECT_FALSE(forwards.isEmpty());
    const QList<QWidget *> backwards = tabRound(keyboard, window, start, true);
    // The same circle the other way round, from wherever it came in.
    QList<QWidget *> reversed(backwards.crbegin(), backwards.crend());
    if (const qsizetype first = reversed.indexOf(forwards.value(0)); first > 0)
        std::rotate(reversed.begin(), reversed.begin() + first, reversed.end());
    const auto names = [](const QList<QWidget *> &stops) {
        std::string text;
        for (const QWidget *stop : stops)
            text += describe(stop) + "\n";
        return text;
    };
    EXPECT_EQ(names(reversed), names(forwards));
    if (!setPhase)
        return;

    // Dictations may delete what they rebuild: the controls are watched from here on.
    const QList<QPointer<QWidget>> controls(forwards.cbegin(), forwards.cend());
    const auto dictate = [&] {
        setPhase(DictationPhase::listening());
        processPendingEvents();
        setPhase(DictationPhase::idle());
        processPendingEvents();
    };
    for (const QPointer<QWidget> &stop : controls) {
        if (!stop || !stop->isVisible() || !stop->isEnabled())
            continue;
        stop->setFocus(Qt::TabFocusReason);
        processPendingEvents();
        if (QApplication::focusWidget() != stop)
            continue;
        dictate();
        EXPECT_EQ(QApplication::focusWidget(), stop.data())
            << describe(stop) << " lost the focus to " << describe(QApplication::focusWidget());
    }

    // The user works in another window while the dictation runs.
    QWidget other;
    other.setWindowTitle(u"Other application"_s);
    other.resize(200, 100);
    other.show();
    EXPECT_TRUE(activateAndWait(other));
    QPointer<QWidget> last;
    for (const QPointer<QWidget> &stop : controls) {
        if (!stop || !stop->isVisible() || !stop->isEnabled())
            continue;
        stop->setFocus(Qt::TabFocusReason);
        processPendingEvents();
        if (window.focusWidget() != stop)
            continue;
        dictate();
        EXPECT_EQ(window.focusWidget(), stop.data())
            << describe(stop) << " lost the focus of its inactive window to "
            << describe(window.focusWidget());
        last = stop;
    }
    other.hide();
    EXPECT_TRUE(activateAndWait(window));
    if (last)
        EXPECT_EQ(QApplication::focusWidget(), last.data());
}

// Operates everything in `scope()`, then goes round its window by keyboard from `start` in the
// scope shown after (the scope itself without one: what was operated may have made it anew) and
// dictates at each stop, while the screen reader reads the whole tree. Returns what was operated.
QStringList acceptScope(AccessibilityTreeWalker &walker, RealKeyboard &keyboard,
    const std::function<void(DictationPhase)> &setPhase, const std::function<QWidget &()> &scope,
    TransientWindows &transient, const std::function<QWidget &(QWidget &)> &start)
{
    const QStringList operated = operateEverything(keyboard, scope, transient);
    EXPECT_TRUE(walker.waitForWholeWalk());
    QWidget &shown = scope();
    expectKeyboardRounds(keyboard, *shown.window(), start ? start(shown) : shown, setPhase);
    EXPECT_TRUE(walker.waitForWholeWalk());
    return operated;
}

// Whether one of `operated` is the control or menu item `name` (an object name, or the text of a
// menu item).
bool wasOperated(const QStringList &operated, const QString &name)
{
    return std::any_of(
        operated.cbegin(), operated.cend(), [&](const QString &key) { return key.contains(name); });
}

// The parts every acceptance test shares: a dictation's phase from the model fixture, the keyboard
// and a screen reader reading the tree from the start to the end.
class AcceptanceFixture : public AppModelFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        walker = std::make_unique<AccessibilityTreeWalker>();
    }
    void TearDown() override
    {
        walker.reset();
        AppModelFixture::TearDown();
    }

    QStringList acceptWindow(const std::function<QWidget &()> &scope, TransientWindows &transient,
        const std::function<QWidget &(QWidget &)> &start = {})
    {
        return acceptScope(
            *walker, keyboard, [this](DictationPhase phase) { setPhase(std::move(phase)); }, scope,
            transient, start);
    }

    std::unique_ptr<AccessibilityTreeWalker> walker;
    RealKeyboard keyboard;
};

class MainWindowAcceptanceDesktopTest : public AcceptanceFixture
{
protected:
    void SetUp() override
    {
        AcceptanceFixture::SetUp();
        if (IsSkipped())
            return;
        // Every part of the pages is there: a permission to ask for, entries in the history, the
        // user's own writing styles and the account's vocabulary.
        microphone.current = MicrophoneAuthorization::denied;
        model = makeModel();
        for (const QString &text : {u"Remind me to call the bank"_s, u"Thanks for your help"_s})
            history.saveLocalRecord(text, u"Mail"_s, QUuid::createUuid(), {});
        view = std::make_unique<MainView>(*model, history,
            PersonalVocabularyView::Services {
                vocabulary, std::make_shared<FakeContacts>(), *privacySettings, clock},
            navigation, website, QUrl(u"https://quillo.test"_s), clock);
        view->resize(1080, 700);
        view->show();
        processPendingEvents();
    }
    void TearDown() override
    {
        view.reset();
        model.reset();
        AcceptanceFixture::TearDown();
    }

    void signIn()
    {
        model->applyAccountSession(adaSession(), QuilloAccountStatus::signedIn, false);
        for (const QString &name : {u"Friendly"_s, u"Formal"_s})
            ASSERT_FALSE(model->saveWritingStyle(
                CustomWritingStyle::withNewID(name, u"Rewrite it "_s + name.toLower()), false));
        vocabulary.updateSession(adaSession());
        processPendingEvents();
    }

    // Answers every request the vocabulary page made, as a server holding two terms, and those
    // the answers lead to, until the page asks nothing more and has read what it imports (off the
    // interface thread).
    void settleVocabularyPage()
    {
        std::vector<FakeVocabularyClient::Call> &calls = vocabularyClient->calls;
        const QPointer<PersonalVocabularyView> page = view->findChild<PersonalVocabularyView *>();
        EXPECT_TRUE(processEventsUntil([&] {
            for (; answeredVocabularyCalls < calls.size(); ++answeredVocabularyCalls) {
                calls[answeredVocabularyCalls].snapshot->resolve(
                    vocabularySnapshot({u"Quillo"_s, u"Ada Lovelace"_s}, ++vocabularyRevision));
            }
            processPendingEvents();
            return answeredVocabularyCalls == calls.size() && !(page && page->isPreparingImport());
        }));
    }

    // The page of `section`, entered again when a control took the window elsewhere.
    QWidget &page(MainSection section)
    {
        if (model->accountSession().status() != QuilloAccountStatus::signedIn)
            signIn();
        navigation.setSelection(section);
        processPendingEvents();
        settleVocabularyPage();
        for (QWidget *page : view->findChildren<QWidget *>()) {
            if (pageNames.contains(page->objectName()) && page->isVisible())
                return *page;
        }
        ADD_FAILURE() << "no page shown";
        return *view;
    }

    const QStringList pageNames {u"page.home"_s, u"writing-style.page"_s, u"translation.page"_s,
        u"vocabulary.page"_s, u"page.history"_s};
    MainNavigationModel navigation;
    std::shared_ptr<FakeVocabularyClient> vocabularyClient
        = std::make_shared<FakeVocabularyClient>();
    PersonalVocabularyStore vocabulary {vocabularyClient, PersonalVocabularyCache(), u"test"_s};
    std::size_t answeredVocabularyCalls = 0;
    std::int64_t vocabularyRevision = 1;
    HistoryStore history {[] {
                              HistoryStore::Options options;
                              options.process.insert(u"XCTestConfigurationFilePath"_s, QString());
                              return options;
                          }(),
        HistoryStore::Collaborators {}};
    FakeURLOpener website;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainView> view;
};

class MainWindowPagesAcceptanceDesktopTest
    : public MainWindowAcceptanceDesktopTest
    , public ::testing::WithParamInterface<MainSection>
{ };

TEST_P(MainWindowPagesAcceptanceDesktopTest, EveryControlIsOperatedAndTabbedThrough)
{
    const MainSection section = GetParam();
    TransientWindows transient;
    const QStringList operated
        = acceptWindow([&]() -> QWidget & { return page(section); }, transient);
    // The actions on one row, and the menus' items, were among them.
    if (section == MainSection::translation)
        EXPECT_TRUE(wasOperated(operated, u"popover Quillo::TranslationLanguagePicker"_s))
            << operated.join(u'\n').toStdString();
    if (section == MainSection::vocabulary)
        EXPECT_TRUE(wasOperated(operated, u"vocabulary.delete"_s))
            << operated.join(u'\n').toStdString();
    if (section == MainSection::history) {
        for (const char16_t *item : {u"history.clear.action", u"common.copy", u"common.delete"})
            EXPECT_TRUE(wasOperated(operated, L10n::string(item)))
                << QString::fromUtf16(item).toStdString() << " never chosen:\n"
                << operated.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, MainWindowPagesAcceptanceDesktopTest,
    ::testing::ValuesIn(allCases<MainSection>()),
    [](const auto &info) { return rawValue(info.param).toStdString(); });

// The sign-in screen of a signed-out user: each method starts a sign-in in the browser.
TEST_F(MainWindowAcceptanceDesktopTest, TheSignInScreenIsOperatedAndTabbedThrough)
{
    QWidget *screen = view->findChild<QWidget *>(u"authentication.required"_s);
    ASSERT_TRUE(screen && screen->isVisible());
    // An attempt under way fails, for want of a network, before the next control.
    const auto shown = [&]() -> QWidget & {
        if (accountClient->transactionReply.isWaiting()) {
            accountClient->transactionReply.resolve(QuilloAccountError::network);
            processEventsUntil([&] { return !accountClient->transactionReply.isWaiting(); });
            processPendingEvents();
        }
        return *screen;
    };
    TransientWindows transient;
    const QStringList operated = acceptWindow(shown, transient);
    EXPECT_TRUE(wasOperated(operated, u"authentication.google"_s))
        << operated.join(u'\n').toStdString();
}

// The account menu: each of its items is chosen from the open menu, and Tab from the account row
// goes into the menu and round it.
TEST_F(MainWindowAcceptanceDesktopTest, TheAccountMenuIsOperatedAndTabbedThrough)
{
    page(MainSection::home);
    const auto row = [this] { return view->findChild<QAbstractButton *>(u"sidebar.account"_s); };
    const auto menu = [this] { return view->findChild<QWidget *>(u"sidebar.account.menu"_s); };
    const auto open = [&]() -> QWidget & {
        page(MainSection::home);
        if (!menu() || !menu()->isVisible()) {
            row()->click();
            // The menu fades in on the clock.
            clock.advance(AccountMenuTransition::toggleDuration);
            processPendingEvents();
        }
        EXPECT_TRUE(menu() && menu()->isVisible());
        return menu() ? *menu() : *view;
    };
    TransientWindows transient;
    const QStringList operated = operateEverything(keyboard, open, transient);
    for (const char16_t *item : {u"sidebar.account.preferences", u"sidebar.account.feedback",
             u"sidebar.account.help", u"sidebar.account.signOut"})
        EXPECT_TRUE(wasOperated(operated, QString::fromUtf16(item)))
            << QString::fromUtf16(item).toStdString() << " never chosen:\n"
            << operated.join(u'\n').toStdString();
    EXPECT_TRUE(walker->waitForWholeWalk());

    QWidget &shown = open();
    ASSERT_TRUE(activateAndWait(*view));
    row()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keyboard.press(Qt::Key_Tab));
    EXPECT_TRUE(shown.isAncestorOf(QApplication::focusWidget()))
        << "Tab from the account row went to " << describe(QApplication::focusWidget());
    QWidget *first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    expectKeyboardRounds(
        keyboard, *view, *first, [this](DictationPhase phase) { setPhase(std::move(phase)); });
    EXPECT_TRUE(walker->waitForWholeWalk());
}

class SettingsAcceptanceDesktopTest : public AccountDeletionSheetFixture
{
protected:
    void SetUp() override
    {
        AccountDeletionSheetFixture::SetUp();
        if (!IsSkipped())
            walker = std::make_unique<AccessibilityTreeWalker>();
    }
    void TearDown() override
    {
        walker.reset();
        AccountDeletionSheetFixture::TearDown();
    }

    QStringList acceptWindow(const std::function<QWidget &()> &scope, TransientWindows &transient,
        const std::function<QWidget &(QWidget &)> &start = {})
    {
        return acceptScope(
            *walker, keyboard, [this](DictationPhase phase) { setPhase(std::move(phase)); }, scope,
            transient, start);
    }

    QWidget &pane(SettingsCategory category)
    {
        if (!coordinator || !coordinator->settingsWindow().window()
            || !coordinator->settingsWindow().window()->isVisible())
            showSettings();
        find<QAbstractButton>(u"settings.category."_s + rawValue(category))->click();
        processPendingEvents();
        return *find<QWidget>(u"settings.detail."_s + rawValue(category));
    }

    std::unique_ptr<AccessibilityTreeWalker> walker;
    RealKeyboard keyboard;
};

class SettingsPanesAcceptanceDesktopTest
    : public SettingsAcceptanceDesktopTest
    , public ::testing::WithParamInterface<SettingsCategory>
{ };

TEST_P(SettingsPanesAcceptanceDesktopTest, EveryControlIsOperatedAndTabbedThrough)
{
    const SettingsCategory category = GetParam();
    microphone.current = MicrophoneAuthorization::denied;
    signIn();
    TransientWindows transient;
    const QStringList operated
        = acceptWindow([&]() -> QWidget & { return pane(category); }, transient,
            [&](QWidget &) -> QWidget & {
                return *find<QWidget>(u"settings.category."_s + rawValue(category));
            });
    if (category == SettingsCategory::general)
        EXPECT_TRUE(wasOperated(operated, u"popover Quillo::InterfaceLanguagePicker"_s))
            << operated.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Panes, SettingsPanesAcceptanceDesktopTest,
    ::testing::Values(SettingsCategory::general, SettingsCategory::shortcuts,
        SettingsCategory::audio, SettingsCategory::account),
    [](const auto &info) { return rawValue(info.param).toStdString(); });

// The account deletion sheet, at its notice and at its code entry.
TEST_F(SettingsAcceptanceDesktopTest, TheDeletionSheetIsOperatedAndTabbedThrough)
{
    TransientWindows transient;
    transient.keepsDialogs = true;
    AccountDeletionSheet &notice = openSheet();
    QWidget &noticePage = *notice.pages().currentWidget();
    expectKeyboardRounds(
        keyboard, notice, noticePage, [this](DictationPhase phase) { setPhase(std::move(phase)); });
    EXPECT_TRUE(walker->waitForWholeWalk());

    reachCodeEntry();
    const auto codePage = [this]() -> QWidget & {
        if (!sheet())
            openSheet();
        if (model->accountDeletion().state().kind()
            != QuilloAccountDeletionState::Kind::awaitingCode)
            reachCodeEntry();
        return *sheet()->pages().currentWidget();
    };
    const QStringList operated = acceptWindow(codePage, transient);
    EXPECT_TRUE(wasOperated(operated, u"account.deletion"_s)) << operated.join(u'\n').toStdString();
}

// Every question of the help window opens and closes, and Tab and Shift+Tab go round it.
TEST_F(SettingsAcceptanceDesktopTest, TheHelpWindowIsOperatedAndTabbedThrough)
{
    model = makeModel();
    makeCoordinator().showHelp();
    processPendingEvents();
    QWidget &window = *coordinator->helpWindow().window();
    TransientWindows transient;
    acceptWindow([&]() -> QWidget & { return window; }, transient);
}

// The feedback window with the form the program shows: files are attached through its dialog and
// a submission fails for want of a network.
TEST_F(SettingsAcceptanceDesktopTest, TheFeedbackWindowIsOperatedAndTabbedThrough)
{
    signIn();
    QTemporaryDir folder;
    const QString notes = writeFolderFile(folder, u"notes.txt"_s, "notes");
    FeedbackPresentation presentation {std::make_shared<InMemoryPasteboard>(),
        [](QString, QList<FeedbackUpload>) -> QCoro::Task<FeedbackPresentation::SubmissionResult> {
            co_return FeedbackSubmissionError::network;
        }};
    presentation.setAccountEmail(u"ada@example.com"_s);
    presentation.setText(u"The shortcut stops working."_s);
    const SettingsSupportCoordinator::FeedbackForm shownForm {
        .draft = &presentation, .makeView = [&] { return new FeedbackView(presentation); }};
    makeCoordinator(shownForm).showFeedback();
    processPendingEvents();
    QWidget &window = *coordinator->feedbackWindow().window();
    const auto form = [&]() -> QWidget & {
        FeedbackFileDialog::setNextAnswer(QStringList {notes});
        // Files are read, and a submission prepared, off the interface thread.
        EXPECT_TRUE(processEventsUntil(
            [&] { return !presentation.isAddingAttachments() && !presentation.isSubmitting(); }));
        return window;
    };
    TransientWindows transient;
    const QStringList operated = acceptWindow(form, transient);
    for (const char16_t *control :
        {u"feedback.attachments.add", u"feedback.attachment.remove", u"feedback.submit"})
        EXPECT_TRUE(wasOperated(operated, QString::fromUtf16(control)))
            << QString::fromUtf16(control).toStdString() << " never operated:\n"
            << operated.join(u'\n').toStdString();
    coordinator.reset();
}

// The Ask panel with an answer holding code and two links, the first at its very start.
TEST_F(AcceptanceFixture, TheAskPanelIsOperatedAndTabbedThrough)
{
    // The model a dictation runs in, beside the panel.
    const std::unique_ptr<AppModel> model = makeModel();
    auto generator = std::make_shared<FakeAskGenerator>();
    AskSession session {generator};
    InMemoryPasteboard pasteboard;
    FakeURLOpener opener;
    FakePanelDesktop desktop;
    AskResultWindowController controller {session, pasteboard, opener, clock, desktop};
    // A new exchange is answered and shown whenever the panel was closed.
    const auto shown = [&]() -> QWidget & {
        if (!controller.panel() || !controller.panel()->isVisible()) {
            session.begin(
                QUuid::createUuid(), {u"text"_s, AskSelectionContext::Availability::selected, {}});
            RunningTask<bool> submitted(session.submit(u"Why?"_s, u"t"_s, u"en"_s, {}));
            generator->reply.resolve(AskResult {AskAction::answer,
                u"[Guide](https://quillo.test/guide) and [help](https://quillo.test/help).\n\n```\nquillo --help\n```\n"_s,
                {}});
            submitted.wait();
            controller.show();
            // The answer is built off the interface thread, then shown slice by slice.
            EXPECT_TRUE(processEventsUntil([&] {
                const auto *answer = controller.panel()->findChild<SafeMarkdownView *>();
                return controller.panel()->windowHandle()
                    && controller.panel()->windowHandle()->isExposed() && answer
                    && answer->isComplete();
            }));
            processPendingEvents();
        }
        return *controller.panel();
    };
    TransientWindows transient;
    acceptWindow(shown, transient);
}

} // namespace
