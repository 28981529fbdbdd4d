#include "Ask/AskPanel/AskResultPanel.h"
#include "Ask/AskPanel/AskResultView.h"
#include "Ask/AskPanel/AskResultWindowController.h"
#include "Ask/AskPanel/SafeMarkdownView.h"
#include "Ask/Exchange/AskSession.h"
#include "Composition/AppDelegate.h"
#include "Composition/DevelopmentBackendDesktopFixture.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentVocabularies.h"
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
#include "Fakes/OwnAccessibilityTree.h"
#include "Fakes/RealKeyboard.h"
#include "Fakes/RunTask.h"
#include "Fakes/VocabularyTerms.h"
#include "Fakes/WindowActivation.h"
#include "History/HistoryStore.h"
#include "MainWindow/MainView.h"
#include "MainWindow/MainWindow.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Panels/FloatingPanel.h"
#include "Panels/TranscriptResultWindowController.h"
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"
#include "Settings/Feedback/FeedbackFileDialog.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Settings/Feedback/FeedbackView.h"
#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/SettingsView.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "TextProcessing/TranslationPage/TranslationView.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/PageBlocks/DisclosureButton.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyImportPreviewView.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"
#include "Vocabulary/VocabularyPage/VocabularyFileDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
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

// The launched program signed in to the development backend, which holds two terms of the
// account's vocabulary: every window, sheet, list and panel as the keyboard reaches it, with the
// keys the program gives it (its menu's chords among them).
class ProgramKeysAcceptanceDesktopTest : public DevelopmentBackendDesktopFixture
{
protected:
    ProgramKeysAcceptanceDesktopTest()
        : DevelopmentBackendDesktopFixture("app.quillo.mac.auth.keys-acceptance-test")
    { }

    void SetUp() override
    {
        DevelopmentBackendDesktopFixture::SetUp();
        if (IsSkipped())
            return;
        DevelopmentAccounts &accounts = *DevelopmentAccounts::of(backend);
        const QString token = accounts.signIn(u"ada@example.com"_s, u"Ada Lovelace"_s);
        DevelopmentVocabularies::of(backend)->vocabulary(accounts.userForToken(token)->id)
            = vocabularySnapshot({u"Orbit"_s, u"Kiruna"_s});
        ASSERT_FALSE(keychain().saveAuthToken(token));
        delegate.emplace(std::make_unique<JsonPreferenceFile>());
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(processEventsUntil([&] {
            return delegate->model().accountSession().status() == QuilloAccountStatus::signedIn;
        }));
        ASSERT_FALSE(delegate->model().saveWritingStyle(
            CustomWritingStyle::withNewID(u"Friendly"_s, u"Rewrite it friendly"_s), false));
        processPendingEvents();
    }
    void TearDown() override
    {
        if (delegate) {
            delegate->settingsSupport().close();
            // The closed windows' content goes, with what it scheduled for the next turn, before
            // the model it reads.
            processPendingEvents();
            delegate->model().prepareForTermination();
            delegate.reset();
        }
        DevelopmentBackendDesktopFixture::TearDown();
    }

    MainWindow &mainWindow()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *main = qobject_cast<MainWindow *>(window))
                return *main;
        }
        Q_UNREACHABLE();
    }
    // The main window at `section`, once the backend has answered what its page asked for.
    MainWindow &page(MainSection section)
    {
        delegate->showMainWindow(section);
        processPendingEvents();
        EXPECT_TRUE(processEventsUntil([&] {
            return !delegate->historyStore().isRefreshing()
                && !delegate->vocabularyStore().isRefreshing();
        }));
        return mainWindow();
    }
    template<typename T = QWidget>
    T *inMainWindow(const QString &name)
    {
        return mainWindow().findChild<T *>(name);
    }
    QWidget &settingsAt(SettingsDestination destination)
    {
        delegate->showSettings(destination);
        processPendingEvents();
        return *delegate->settingsSupport().settingsWindow().window();
    }

    // Makes `window` active and presses Tab until `target` has the focus, as a user reaches a
    // control; false when a whole round of the window passed without it.
    bool tabTo(QWidget &window, QWidget *target)
    {
        if (!target || !activateAndWait(window))
            return false;
        // Tab may stop more than once in one control (the links of a text).
        QList<QWidget *> visited;
        for (int press = 0; press < 400; ++press) {
            QWidget *focused = QApplication::focusWidget();
            if (focused == target)
                return true;
            if (!visited.isEmpty() && focused != visited.last() && visited.contains(focused))
                break;
            if (visited.isEmpty() || focused != visited.last())
                visited.append(focused);
            if (!keyboard.press(Qt::Key_Tab))
                return false;
        }
        std::string stops;
        for (const QWidget *stop : std::as_const(visited))
            stops += "\n" + describe(stop);
        ADD_FAILURE() << "Tab never reached " << describe(target) << " in " << describe(&window)
                      << ", only" << stops;
        return false;
    }

    // Presses `key` in the alert that opens while `open` runs, once the alert is the active
    // window (after Tab `tabs` times), while the alert's own event loop runs. The alert's title.
    QString answerAlert(const std::function<void()> &open, Qt::Key key, int tabs = 0)
    {
        QString title;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *alert = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!alert || !alert->isActiveWindow())
                return;
            watch.stop();
            auto *box = qobject_cast<QMessageBox *>(alert);
            title = box ? box->text() : alert->windowTitle();
            for (int tab = 0; tab < tabs; ++tab)
                keyboard.press(Qt::Key_Tab);
            keyboard.press(key);
        });
        watch.start();
        open();
        EXPECT_TRUE(processEventsUntil([&] { return !watch.isActive(); }));
        processPendingEvents();
        return title;
    }

    std::optional<AppDelegate> delegate;
    RealKeyboard keyboard;
};

// The windows shown, which Alt+Tab goes round.
std::string shownWindows()
{
    std::string shown = " with these windows shown:";
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            shown += "\n" + describe(window) + (window->isActiveWindow() ? " (active)" : "");
    }
    return shown;
}

// A key pressed in a surface reached by keyboard, and what the user sees after it.
struct SurfaceKey
{
    std::string what;
    // The keys pressed in turn, each with its modifiers.
    QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    std::string expected;
};

// The names of the rows of a choice list that the accessibility bus shows chosen (checked or
// selected), in the order of `rows`, as a screen reader reads them; a row missing from the bus,
// or shown there as a plain text, is named "<name> absent".
std::string chosenOnTheBus(const QList<QAbstractButton *> &rows)
{
    const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
    if (!tree)
        return "no accessibility bus";
    const QList<const AccessibilityBusNode *> nodes = tree->all();
    QStringList chosen;
    for (QAbstractButton *row : rows) {
        const QString name = accessibleName(*row);
        bool found = false;
        bool isChosen = false;
        for (const AccessibilityBusNode *node : nodes) {
            if (node->name != name || node->roleName == u"label"_s)
                continue;
            found = true;
            isChosen = isChosen || node->has(AccessibilityBusState::checked)
                || node->has(AccessibilityBusState::selected);
        }
        if (!found)
            chosen.append(name + u" absent"_s);
        else if (isChosen)
            chosen.append(name);
    }
    return chosen.join(u", "_s).toStdString();
}

// The rows of a choice list: the buttons under `list` whose names begin with `prefix`.
QList<QAbstractButton *> choiceRows(QWidget &list, const QString &prefix)
{
    QList<QAbstractButton *> rows;
    for (QAbstractButton *row : list.findChildren<QAbstractButton *>()) {
        if (row->objectName().startsWith(prefix) && row->isVisible())
            rows.append(row);
    }
    return rows;
}

constexpr Qt::KeyboardModifiers noModifier = Qt::NoModifier;

// The program's windows: Escape closes none of them and leaves the focus where it was; Ctrl+W
// closes each (the main window hides, to come back as it was).
TEST_F(ProgramKeysAcceptanceDesktopTest, WindowsKeepEscapeAndCloseOnCtrlW)
{
    struct Window
    {
        std::string name;
        // Shows the window and answers it with the control the keys are pressed on.
        std::function<std::pair<QWidget *, QWidget *>()> open;
    };
    QList<Window> windows;
    for (const MainSection section : allCases<MainSection>()) {
        windows.append({"main window at " + rawValue(section).toStdString(), [this, section] {
                            MainWindow &window = page(section);
                            return std::pair<QWidget *, QWidget *> {
                                &window, inMainWindow(u"sidebar."_s + rawValue(section))};
                        }});
    }
    for (const SettingsDestination pane :
        {SettingsDestination::general, SettingsDestination::shortcuts, SettingsDestination::audio,
            SettingsDestination::account}) {
        windows.append(
            {"settings window at " + rawValue(pane).toStdString(), [this, pane] {
                 QWidget &window = settingsAt(pane);
                 return std::pair<QWidget *, QWidget *> {&window,
                     window.findChild<QWidget *>(u"settings.category."_s + rawValue(pane))};
             }});
    }
    windows.append({"help window", [this] {
                        delegate->settingsSupport().showHelp();
                        processPendingEvents();
                        QWidget *window = delegate->settingsSupport().helpWindow().window();
                        return std::pair<QWidget *, QWidget *> {
                            window, window->findChildren<DisclosureButton *>().value(0)};
                    }});
    windows.append({"feedback window", [this] {
                        delegate->settingsSupport().showFeedback();
                        processPendingEvents();
                        QWidget *window = delegate->settingsSupport().feedbackWindow().window();
                        return std::pair<QWidget *, QWidget *> {
                            window, window->findChild<QWidget *>(u"feedback.editor"_s)};
                    }});

    for (const Window &surface : windows) {
        SCOPED_TRACE(surface.name);
        const auto [opened, control] = surface.open();
        ASSERT_TRUE(opened && control);
        const QPointer<QWidget> window = opened;
        ASSERT_TRUE(tabTo(*window, control));
        ASSERT_TRUE(keyboard.press(Qt::Key_Escape));
        processPendingEvents();
        EXPECT_TRUE(window && window->isVisible()) << "Escape closed it";
        EXPECT_EQ(QApplication::focusWidget(), control)
            << "Escape took the focus to " << describe(QApplication::focusWidget());
        ASSERT_TRUE(keyboard.press(Qt::Key_W, Qt::ControlModifier));
        EXPECT_TRUE(processEventsUntil([&] { return !window || !window->isVisible(); }))
            << "Ctrl+W left it open";
    }
}

// Return, Enter and Space on a row of either sidebar show its page, and the accessibility bus
// tells the row shown as the one chosen, and no other.
TEST_F(ProgramKeysAcceptanceDesktopTest, SidebarRowsAreChosenByKeyAndTellTheirChoice)
{
    const QList<std::pair<MainSection, Qt::Key>> mainRows {{MainSection::history, Qt::Key_Return},
        {MainSection::vocabulary, Qt::Key_Enter}, {MainSection::translation, Qt::Key_Space}};
    for (const auto &[section, key] : mainRows) {
        SCOPED_TRACE(rawValue(section).toStdString());
        MainWindow &window = page(MainSection::home);
        auto *row = inMainWindow<QAbstractButton>(u"sidebar."_s + rawValue(section));
        ASSERT_TRUE(tabTo(window, row));
        ASSERT_TRUE(keyboard.press(key));
        EXPECT_EQ(rawValue(delegate->navigation().selection()), rawValue(section));
        EXPECT_EQ(chosenOnTheBus(choiceRows(*inMainWindow(u"sidebar"_s), u"sidebar."_s)),
            accessibleName(*row).toStdString());
    }

    const QList<std::pair<SettingsCategory, Qt::Key>> settingsRows {
        {SettingsCategory::audio, Qt::Key_Return}, {SettingsCategory::account, Qt::Key_Enter},
        {SettingsCategory::shortcuts, Qt::Key_Space}};
    for (const auto &[category, key] : settingsRows) {
        SCOPED_TRACE(rawValue(category).toStdString());
        QWidget &window = settingsAt(SettingsDestination::general);
        auto *row
            = window.findChild<QAbstractButton *>(u"settings.category."_s + rawValue(category));
        ASSERT_TRUE(tabTo(window, row));
        ASSERT_TRUE(keyboard.press(key));
        const auto *pane = window.findChild<QWidget *>(u"settings.detail."_s + rawValue(category));
        EXPECT_TRUE(pane && pane->isVisible());
        EXPECT_EQ(chosenOnTheBus(choiceRows(*window.findChild<QWidget *>(u"settings.sidebar"_s),
                      u"settings.category."_s)),
            accessibleName(*row).toStdString());
    }
}

// The sheets of the main window, each opened anew for each case: the writing-style editor, whose
// Save answers Return in its fields and Cancel Escape; the vocabulary import sheet, whose buttons
// answer no key of their own; and the confirmation that a cleared vocabulary asks.
TEST_F(ProgramKeysAcceptanceDesktopTest, MainWindowSheetsAnswerTheirKeys)
{
    const auto styles = [this] {
        QStringList names;
        for (const CustomWritingStyle &style :
            delegate->model().preferences().writingStyles.customModes)
            names.append(style.name);
        return names.join(u", "_s);
    };
    const auto editor
        = [this] { return inMainWindow<WritingStyleView>(u"writing-style.page"_s)->editor(); };
    // Reached from the page's Add button by Tab and Return; the name typed, the focus on
    // `control`.
    const auto openEditor = [&](const QString &control) {
        MainWindow &window = page(MainSection::writingStyle);
        ASSERT_TRUE(tabTo(window, inMainWindow(u"writing-style.add"_s)));
        ASSERT_TRUE(keyboard.press(Qt::Key_Return));
        ASSERT_TRUE(processEventsUntil([&] { return editor() && editor()->isVisible(); }));
        auto *name = editor()->findChild<QLineEdit *>(u"writing-style.editor.name"_s);
        ASSERT_TRUE(tabTo(*editor(), name));
        name->insert(u"Brief"_s);
        editor()
            ->findChild<QPlainTextEdit *>(u"writing-style.editor.instructions"_s)
            ->insertPlainText(u"Keep it short"_s);
        ASSERT_TRUE(tabTo(*editor(), editor()->findChild<QWidget *>(control)));
    };
    const auto editorOutcome = [&] {
        return (editor() && editor()->isVisible() ? u"open"_s : u"closed"_s) + u", styles "_s
            + styles();
    };
    const QList<std::pair<QString, SurfaceKey>> editorKeys {
        {u"writing-style.editor.name"_s,
            {"Return in the name field saves", {{Qt::Key_Return, noModifier}},
                "closed, styles Friendly, Brief"}},
        {u"writing-style.editor.name"_s,
            {"Enter in the name field saves", {{Qt::Key_Enter, noModifier}},
                "closed, styles Friendly, Brief"}},
        {u"writing-style.editor.cancel"_s,
            {"Return on Cancel cancels", {{Qt::Key_Return, noModifier}},
                "closed, styles Friendly"}},
        {u"writing-style.editor.cancel"_s,
            {"Space on Cancel cancels", {{Qt::Key_Space, noModifier}}, "closed, styles Friendly"}},
        {u"writing-style.editor.instructions"_s,
            {"Escape in the instructions cancels", {{Qt::Key_Escape, noModifier}},
                "closed, styles Friendly"}},
    };
    for (const auto &[control, key] : editorKeys) {
        SCOPED_TRACE(key.what);
        openEditor(control);
        if (HasFatalFailure())
            return;
        for (const auto &[pressed, modifiers] : key.keys)
            ASSERT_TRUE(keyboard.press(pressed, modifiers));
        processPendingEvents();
        EXPECT_EQ(editorOutcome().toStdString(), key.expected);
        for (const CustomWritingStyle &style :
            delegate->model().preferences().writingStyles.customModes) {
            if (style.name == u"Brief"_s)
                ASSERT_FALSE(delegate->model().deleteWritingStyle(style.id));
        }
        if (editor())
            editor()->reject();
        processPendingEvents();
    }

    // Three terms to import beside the two stored: Orbit is one of those.
    QTemporaryDir folder;
    const QString file = writeFolderFile(folder, u"terms.txt"_s, "Alpha\nBeta\nOrbit\nGamma\n");
    const auto vocabularyPage
        = [this] { return inMainWindow<PersonalVocabularyView>(u"vocabulary.page"_s); };
    const auto terms = [this] {
        QStringList shown;
        for (const PersonalVocabularyTerm &item : delegate->vocabularyStore().items())
            shown.append(item.term);
        shown.sort();
        return shown.join(u' ');
    };
    const auto sheetOutcome = [&] {
        PersonalVocabularyImportPreviewView *sheet = vocabularyPage()->importSheet();
        if (!sheet || !sheet->isVisible())
            return u"closed, terms "_s + terms();
        auto *candidates = sheet->findChild<QListView *>(u"vocabulary.import.candidates"_s);
        QStringList ticked;
        for (int row = 0; row < sheet->content().isTicked.size(); ++row) {
            if (sheet->content().isTicked[row])
                ticked.append(candidates->model()->index(row, 0).data().toString());
        }
        return u"open, ticked "_s + ticked.join(u' ') + u", terms "_s + terms();
    };
    const QList<SurfaceKey> sheetKeys {
        {"Space ticks off the focused row only", {{Qt::Key_Space, noModifier}},
            "open, ticked Beta Gamma, terms Kiruna Orbit"},
        {"Return on the list ticks nothing again",
            {{Qt::Key_Space, noModifier}, {Qt::Key_Return, noModifier}},
            "open, ticked Beta Gamma, terms Kiruna Orbit"},
        {"Enter on the list ticks nothing again",
            {{Qt::Key_Space, noModifier}, {Qt::Key_Enter, noModifier}},
            "open, ticked Beta Gamma, terms Kiruna Orbit"},
        {"Escape closes the sheet and imports nothing", {{Qt::Key_Escape, noModifier}},
            "closed, terms Kiruna Orbit"},
    };
    for (const SurfaceKey &key : sheetKeys) {
        SCOPED_TRACE(key.what);
        page(MainSection::vocabulary);
        VocabularyFileDialog::setNextAnswer(file);
        vocabularyPage()->beginFileImport();
        ASSERT_TRUE(processEventsUntil([&] {
            return vocabularyPage()->importSheet() && !vocabularyPage()->isPreparingImport();
        }));
        PersonalVocabularyImportPreviewView &sheet = *vocabularyPage()->importSheet();
        auto *candidates = sheet.findChild<QListView *>(u"vocabulary.import.candidates"_s);
        ASSERT_TRUE(tabTo(sheet, candidates));
        candidates->setCurrentIndex(candidates->model()->index(0, 0));
        for (const auto &[pressed, modifiers] : key.keys)
            ASSERT_TRUE(keyboard.press(pressed, modifiers));
        processPendingEvents();
        EXPECT_EQ(sheetOutcome().toStdString(), key.expected);
        if (PersonalVocabularyImportPreviewView *open = vocabularyPage()->importSheet()) {
            open->findChild<QAbstractButton *>(u"vocabulary.import.cancel"_s)->click();
            ASSERT_TRUE(processEventsUntil([&] { return !vocabularyPage()->importSheet(); }));
        }
    }
}

// The language lists, each reached from its button by Tab and Return: Escape closes the list with
// the language kept and the focus back on the button; Return on a row chooses its language; every
// row tells the accessibility bus whether it is the chosen one, also after the language changed
// while the list was open.
TEST_F(ProgramKeysAcceptanceDesktopTest, LanguageListsAnswerTheirKeysAndTellTheChosenRow)
{
    delegate->model().setTranslationTargetLanguage(TranslationTargetLanguage::german);
    const auto translationPage
        = [this] { return inMainWindow<TranslationView>(u"translation.page"_s); };
    const auto openTranslationList = [&]() -> TranslationLanguagePicker * {
        MainWindow &window = page(MainSection::translation);
        if (!tabTo(window, inMainWindow(u"translation.target"_s))
            || !keyboard.press(Qt::Key_Return))
            return nullptr;
        processEventsUntil([&] { return translationPage()->languagePicker(); });
        return translationPage()->languagePicker();
    };
    const auto target = [this] {
        return rawValue(delegate->model().preferences().translationTargetLanguage).toStdString();
    };

    TranslationLanguagePicker *list = openTranslationList();
    ASSERT_TRUE(list);
    const auto rowName = [&](const char16_t *code) {
        return accessibleName(*list->findChild<QAbstractButton *>(
                                  u"translation.language."_s + QString::fromUtf16(code)))
            .toStdString();
    };
    EXPECT_EQ(chosenOnTheBus(choiceRows(*list, u"translation.language."_s)), rowName(u"de"));
    // Chosen elsewhere (the status menu) while the list is open: the list follows.
    delegate->model().setTranslationTargetLanguage(TranslationTargetLanguage::french);
    processPendingEvents();
    EXPECT_EQ(chosenOnTheBus(choiceRows(*list, u"translation.language."_s)), rowName(u"fr"));
    ASSERT_TRUE(keyboard.press(Qt::Key_Escape));
    EXPECT_TRUE(processEventsUntil([&] { return !translationPage()->languagePicker(); }));
    EXPECT_EQ(target(), "fr");
    EXPECT_EQ(QApplication::focusWidget(), inMainWindow(u"translation.target"_s));

    list = openTranslationList();
    ASSERT_TRUE(list);
    // Tab goes from the search field to the first row shown.
    ASSERT_TRUE(keyboard.press(Qt::Key_Tab));
    auto *row = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    ASSERT_TRUE(row && row->objectName().startsWith(u"translation.language."_s))
        << describe(QApplication::focusWidget());
    const std::string chosen = row->objectName().mid(21).toStdString();
    ASSERT_NE(chosen, "fr");
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    EXPECT_EQ(target(), chosen);
    EXPECT_TRUE(processEventsUntil([&] { return !translationPage()->languagePicker(); }));

    // The interface language's list.
    QWidget &settings = settingsAt(SettingsDestination::general);
    auto *button = settings.findChild<QWidget *>(u"settings.interface-language.picker"_s);
    ASSERT_TRUE(tabTo(settings, button));
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    ASSERT_TRUE(
        processEventsUntil([&] { return settings.findChild<InterfaceLanguagePicker *>(); }));
    auto *languages = settings.findChild<InterfaceLanguagePicker *>();
    const auto languageRows = [&] {
        QList<QAbstractButton *> rows;
        for (QAbstractButton *row : choiceRows(*languages, u"settings.interface-language."_s)) {
            if (row->isCheckable())
                rows.append(row);
        }
        return rows;
    };
    const auto rowOf = [&](InterfaceLanguage language) {
        return accessibleName(*languages->findChild<QAbstractButton *>(
                                  u"settings.interface-language."_s + rawValue(language)))
            .toStdString();
    };
    EXPECT_EQ(
        chosenOnTheBus(languageRows()), rowOf(delegate->model().preferences().interfaceLanguage));
    // Chosen elsewhere while the list is open: the list follows.
    delegate->model().setInterfaceLanguage(InterfaceLanguage::french);
    processPendingEvents();
    EXPECT_EQ(chosenOnTheBus(languageRows()), rowOf(InterfaceLanguage::french));
    ASSERT_TRUE(activateAndWait(*languages));
    ASSERT_TRUE(keyboard.press(Qt::Key_Escape));
    EXPECT_TRUE(
        processEventsUntil([&] { return !settings.findChild<InterfaceLanguagePicker *>(); }));
    EXPECT_EQ(delegate->model().preferences().interfaceLanguage, InterfaceLanguage::french);
    EXPECT_EQ(QApplication::focusWidget(), button);
    delegate->model().setInterfaceLanguage(InterfaceLanguage::english);
    processPendingEvents();
}

// The account deletion sheet, reached from the account pane by Tab and Return: Escape and Cancel
// end the deletion, Send Code asks for the code, and Return in the code field sends nothing while
// the code is incomplete.
TEST_F(ProgramKeysAcceptanceDesktopTest, TheDeletionSheetAnswersItsKeys)
{
    const auto stateName = [this] {
        switch (delegate->model().accountDeletion().state().kind()) {
        case QuilloAccountDeletionState::Kind::idle:
            return "idle";
        case QuilloAccountDeletionState::Kind::notice:
            return "notice";
        case QuilloAccountDeletionState::Kind::requestingCode:
            return "requesting code";
        case QuilloAccountDeletionState::Kind::awaitingCode:
            return "awaiting code";
        case QuilloAccountDeletionState::Kind::deleting:
            return "deleting";
        case QuilloAccountDeletionState::Kind::deleted:
            return "deleted";
        }
        return "";
    };
    const auto sheet = [this]() -> QWidget * {
        QWidget *window = delegate->settingsSupport().settingsWindow().window();
        QWidget *shown = window ? window->findChild<SettingsView *>()->deletionSheet() : nullptr;
        return shown && shown->isVisible() ? shown : nullptr;
    };
    const auto outcome = [&] { return std::string(sheet() ? "open, " : "closed, ") + stateName(); };
    struct SheetKey
    {
        std::string what;
        // The control the key is pressed on; at the code entry, in the sheet left open before.
        QString control;
        bool atCodeEntry;
        Qt::Key key;
        std::string expected;
    };
    const QList<SheetKey> keys {
        {"Escape at the notice cancels", u"account.deletion.send-code"_s, false, Qt::Key_Escape,
            "closed, idle"},
        {"Return on Cancel cancels", u"account.deletion.cancel"_s, false, Qt::Key_Return,
            "closed, idle"},
        {"Enter on Send Code asks for the code", u"account.deletion.send-code"_s, false,
            Qt::Key_Enter, "open, awaiting code"},
        {"Return in the empty code field sends nothing", u"account.deletion.code"_s, true,
            Qt::Key_Return, "open, awaiting code"},
        {"Escape at the code entry cancels", u"account.deletion.code"_s, true, Qt::Key_Escape,
            "closed, idle"},
    };
    for (const SheetKey &key : keys) {
        SCOPED_TRACE(key.what);
        // The code entry is the one the case before reached: the backend sends one code a minute.
        if (!key.atCodeEntry) {
            QWidget &settings = settingsAt(SettingsDestination::account);
            ASSERT_TRUE(
                tabTo(settings, settings.findChild<QWidget *>(u"settings.account.delete"_s)));
            ASSERT_TRUE(keyboard.press(Qt::Key_Return));
            ASSERT_TRUE(processEventsUntil([&] { return sheet(); }));
        }
        ASSERT_TRUE(sheet());
        auto &shown = *static_cast<AccountDeletionSheet *>(sheet());
        ASSERT_TRUE(tabTo(shown, shown.pages().currentWidget()->findChild<QWidget *>(key.control)));
        ASSERT_TRUE(keyboard.press(key.key));
        processEventsUntil([&] {
            return delegate->model().accountDeletion().state().kind()
                != QuilloAccountDeletionState::Kind::requestingCode;
        });
        processPendingEvents();
        EXPECT_EQ(outcome(), key.expected);
    }
}

// The help window's questions open and close by Return, Enter and Space; the feedback window with
// a draft asks before Ctrl+W closes it, and its question keeps the draft on Return and Escape.
TEST_F(ProgramKeysAcceptanceDesktopTest, HelpQuestionsAndTheFeedbackQuestionAnswerTheirKeys)
{
    delegate->settingsSupport().showHelp();
    processPendingEvents();
    QWidget &help = *delegate->settingsSupport().helpWindow().window();
    auto *question = help.findChildren<DisclosureButton *>().value(0);
    ASSERT_TRUE(question);
    ASSERT_TRUE(tabTo(help, question));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        const bool expanded = question->isExpanded();
        ASSERT_TRUE(keyboard.press(key));
        EXPECT_NE(question->isExpanded(), expanded);
        EXPECT_EQ(QApplication::focusWidget(), question);
    }

    delegate->settingsSupport().showFeedback();
    processPendingEvents();
    const QPointer<QWidget> feedback = delegate->settingsSupport().feedbackWindow().window();
    auto *editor = feedback->findChild<QPlainTextEdit *>(u"feedback.editor"_s);
    ASSERT_TRUE(tabTo(*feedback, editor));
    editor->insertPlainText(u"The shortcut stops working."_s);
    const std::string draft = editor->toPlainText().toStdString();
    const QList<std::pair<std::string, Qt::Key>> keepKeys {
        {"Escape keeps editing", Qt::Key_Escape}, {"Return keeps editing", Qt::Key_Return}};
    for (const auto &[what, key] : keepKeys) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(activateAndWait(*feedback));
        const QString asked
            = answerAlert([&] { keyboard.press(Qt::Key_W, Qt::ControlModifier); }, key);
        EXPECT_TRUE(asked.contains(L10n::string(u"feedback.discard_title"))) << asked.toStdString();
        ASSERT_TRUE(feedback && feedback->isVisible());
        EXPECT_EQ(editor->toPlainText().toStdString(), draft);
    }
    // Tab to Discard, and Return on it.
    ASSERT_TRUE(activateAndWait(*feedback));
    answerAlert([&] { keyboard.press(Qt::Key_W, Qt::ControlModifier); }, Qt::Key_Return, 1);
    EXPECT_TRUE(processEventsUntil([&] { return !feedback || !feedback->isVisible(); }));
    EXPECT_FALSE(delegate->feedbackDraft().hasContent());
}

// The copy panel, which shows a dictation that found no field: Alt+Tab reaches it from the window
// the user works in, Return copies the text and Escape closes it, giving the focus back.
TEST_F(ProgramKeysAcceptanceDesktopTest, TheCopyPanelIsReachedByAltTabAndAnswersItsKeys)
{
    const QString text = u"Please send the quarterly report to the whole team."_s;
    MainWindow &window = page(MainSection::home);
    ASSERT_TRUE(activateAndWait(window));
    QWidget *before = QApplication::focusWidget();
    const auto show = [&] {
        Q_EMIT delegate->model().transcriptRequiresCopy(
            {{text, {}, {}}, HistorySaveResult::persisted,
                u"The text field no longer accepts input."_s, QUuid::createUuid()});
        processPendingEvents();
    };
    FloatingPanel &panel = delegate->transcriptResult()->panel();
    show();
    ASSERT_TRUE(panel.isVisible());
    // Mapped, and put in the window manager's focus order.
    ASSERT_TRUE(processEventsUntil([&] { return panel.windowHandle()->isExposed(); }));
    ASSERT_TRUE(windowManagerCaughtUp());
    QApplication::clipboard()->clear();
    ASSERT_TRUE(keyboard.pressThroughServer(Qt::Key_Tab, Qt::AltModifier));
    ASSERT_TRUE(processEventsUntil([&] { return panel.isActiveWindow(); }))
        << "Alt+Tab left the focus on " << describe(QApplication::focusWidget()) << shownWindows();
    EXPECT_EQ(describe(QApplication::focusWidget()),
        describe(panel.findChild<QWidget *>(u"transcript_result.copy"_s)));
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    EXPECT_TRUE(processEventsUntil([&] { return QApplication::clipboard()->text() == text; }));
    EXPECT_TRUE(panel.isVisible());
    ASSERT_TRUE(keyboard.press(Qt::Key_Escape));
    EXPECT_TRUE(processEventsUntil([&] { return !panel.isVisible(); }));
    EXPECT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), before);
}

// The Ask panel, shown without taking the focus: once the user has brought it forward, Escape
// closes it and gives the focus back.
TEST_F(ProgramKeysAcceptanceDesktopTest, TheAskPanelIsClosedByEscape)
{
    MainWindow &window = page(MainSection::home);
    ASSERT_TRUE(activateAndWait(window));
    QWidget *before = QApplication::focusWidget();
    AskSession &session = delegate->model().askSession();
    session.begin(QUuid::createUuid(), {});
    // A blank instruction fails at once, with no request: the panel shows the failure.
    EXPECT_TRUE(runTask(session.submit(u" "_s, u"token"_s, u"en"_s, {})));
    Q_EMIT delegate->model().askResultVisibilityRequested(true);
    AskResultPanel *panel = delegate->askResult()->panel();
    ASSERT_TRUE(processEventsUntil([&] { return panel->isVisible(); }));
    ASSERT_TRUE(activateAndWait(*panel));
    ASSERT_TRUE(keyboard.press(Qt::Key_Escape));
    EXPECT_TRUE(processEventsUntil([&] { return !panel->isVisible(); }));
    EXPECT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), before);
}

} // namespace
