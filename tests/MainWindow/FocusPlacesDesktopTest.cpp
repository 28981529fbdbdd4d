#include "Fakes/EventLoop.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "MainWindow/MainWindowFixture.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "TextProcessing/TranslationPage/TranslationView.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

QString busName(const QWidget *widget)
{
    QAccessibleInterface *element
        = widget ? QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget)) : nullptr;
    return element ? element->text(QAccessible::Name) : QString();
}

std::string describeFocus()
{
    const QWidget *focused = QApplication::focusWidget();
    return focused ? (QString::fromLatin1(focused->metaObject()->className()) + u" \""_s
               + focused->objectName() + u"\" named \""_s + busName(focused) + u"\""_s)
                         .toStdString()
                   : "nothing";
}

// Presses Tab on the focused control.
void pressTab()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    processPendingEvents();
}

// The controls Tab visits in `window` from `start` on, once round.
QList<QPointer<QWidget>> tabStopsFrom(QWidget &window, QWidget &start)
{
    start.setFocus(Qt::TabFocusReason);
    processPendingEvents();
    QList<QPointer<QWidget>> stops;
    for (int press = 0; press < 300 && QApplication::focusWidget(); ++press) {
        pressTab();
        QWidget *focused = QApplication::focusWidget();
        if (!focused || stops.contains(focused) || focused->window() != &window)
            break;
        stops.append(focused);
    }
    return stops;
}

// While a dictation runs, the focus of every Tab stop of `window` stays in the window on a place a
// screen reader can name, and comes back to the stop afterwards.
void expectNamedFocusDuringDictations(
    QWidget &window, QWidget &start, const std::function<void(DictationPhase)> &setPhase)
{
    ASSERT_TRUE(activateAndWait(window));
    for (const QPointer<QWidget> &stop : tabStopsFrom(window, start)) {
        if (!stop || !stop->isVisible() || !stop->isEnabled())
            continue;
        stop->setFocus(Qt::TabFocusReason);
        processPendingEvents();
        const std::string name = busName(stop).toStdString();
        setPhase(DictationPhase::listening());
        processPendingEvents();
        const QWidget *parked = QApplication::focusWidget();
        EXPECT_TRUE(parked && parked->window() == &window)
            << name << ": the focus went to " << describeFocus();
        EXPECT_FALSE(busName(parked).isEmpty())
            << name << ": the focus went to " << describeFocus();
        setPhase(DictationPhase::idle());
        processPendingEvents();
        EXPECT_EQ(QApplication::focusWidget(), stop.data())
            << name << ": the focus went to " << describeFocus();
    }
}

// Whether the accessibility tree shows an element named `name`.
bool busShows(const QString &name)
{
    const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
    EXPECT_TRUE(tree.has_value()) << "the accessibility bus cannot be read";
    if (!tree)
        return false;
    const QList<const AccessibilityBusNode *> nodes = tree->all();
    return std::any_of(nodes.cbegin(), nodes.cend(),
        [&](const AccessibilityBusNode *node) { return node->name == name; });
}

class MainWindowFocusPlacesDesktopTest : public MainWindowFixture
{
protected:
    QAbstractButton *openAccountMenuByKeyboard()
    {
        auto *accountRow = find<QAbstractButton>(u"sidebar.account"_s);
        EXPECT_TRUE(activateAndWait(*view));
        accountRow->setFocus(Qt::TabFocusReason);
        QTest::keyClick(accountRow, Qt::Key_Space);
        clock.advance(AccountMenuTransition::toggleDuration);
        processPendingEvents();
        return accountRow;
    }
};

// Tab goes from the account row into the open menu, row by row; a dictation that disables Sign Out
// keeps the focus in the menu, on the account it names, and gives it back to Sign Out.
TEST_F(
    MainWindowFocusPlacesDesktopTest, TheAccountMenuFollowsItsRowAndKeepsTheFocusThroughADictation)
{
    signIn();
    QAbstractButton *accountRow = openAccountMenuByKeyboard();
    ASSERT_EQ(QApplication::focusWidget(), accountRow) << describeFocus();
    for (const char16_t *row : {u"sidebar.account.preferences", u"sidebar.account.feedback",
             u"sidebar.account.help", u"sidebar.account.signOut"}) {
        pressTab();
        ASSERT_EQ(QApplication::focusWidget(), find(QString::fromUtf16(row)))
            << QString::fromUtf16(row).toStdString() << " is not next: " << describeFocus();
    }
    QWidget *signOut = find(u"sidebar.account.signOut"_s);
    setPhase(DictationPhase::listening());
    processPendingEvents();
    EXPECT_FALSE(signOut->isEnabled());
    EXPECT_TRUE(find(u"sidebar.account.menu"_s)->isAncestorOf(QApplication::focusWidget()))
        << describeFocus();
    EXPECT_EQ(busName(QApplication::focusWidget()),
        L10n::format(u"account.menu.accessibility", {graceSession().name, graceSession().email}));
    setPhase(DictationPhase::idle());
    processPendingEvents();
    EXPECT_EQ(QApplication::focusWidget(), signOut) << describeFocus();
}

// Space on a sign-in method keeps the focus with the methods, named, while they are disabled; after
// the attempt fails the focus is on the method again and Space tries again.
TEST_F(MainWindowFocusPlacesDesktopTest, TheSignInMethodKeepsTheFocusThroughAFailedAttempt)
{
    ASSERT_TRUE(activateAndWait(*view));
    auto *google = find<QAbstractButton>(u"authentication.google"_s);
    google->setFocus(Qt::TabFocusReason);
    QTest::keyClick(google, Qt::Key_Space);
    processPendingEvents();
    ASSERT_FALSE(google->isEnabled());
    const QWidget *parked = QApplication::focusWidget();
    EXPECT_TRUE(parked && find(u"authentication.required"_s)->isAncestorOf(parked)
        && !qobject_cast<const QLabel *>(parked))
        << describeFocus();
    EXPECT_EQ(busName(parked), L10n::string(u"account.welcome.title")) << describeFocus();

    ASSERT_TRUE(processEventsUntil([this] { return accountClient->transactionReply.isWaiting(); }));
    accountClient->transactionReply.resolve(QuilloAccountError::network);
    ASSERT_TRUE(processEventsUntil([google] { return google->isEnabled(); }));
    processPendingEvents();
    EXPECT_EQ(QApplication::focusWidget(), google) << describeFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    processPendingEvents();
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::submitting);
}

TEST_F(MainWindowFocusPlacesDesktopTest, EveryPageKeepsANamedFocusThroughADictation)
{
    signIn();
    for (const MainSection section : allCases<MainSection>()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        navigation.setSelection(section);
        processPendingEvents();
        expectNamedFocusDuringDictations(*view, *find(u"sidebar."_s + rawValue(section)),
            [this](DictationPhase phase) { setPhase(std::move(phase)); });
    }
}

// The sheets a page opens over itself keep the focus through a dictation: the writing-style editor
// and the translation page's list of languages.
TEST_F(MainWindowFocusPlacesDesktopTest, ThePagesSheetsKeepANamedFocusThroughADictation)
{
    signIn();
    const auto dictation = [this](DictationPhase phase) { setPhase(std::move(phase)); };
    const QPointer<WritingStyleEditor> editor = openNewWritingStyleEditor();
    ASSERT_TRUE(editor);
    expectNamedFocusDuringDictations(*editor, *editor, dictation);
    ASSERT_TRUE(editor);
    editor->reject();
    processPendingEvents();

    const QPointer<TranslationLanguagePicker> picker = openTranslationLanguagePicker();
    ASSERT_TRUE(picker);
    expectNamedFocusDuringDictations(*picker, picker->searchField(), dictation);
}

// The translation page's list of languages is on the accessibility bus while it is open.
TEST_F(MainWindowFocusPlacesDesktopTest, TheTranslationPickerIsOnTheAccessibilityBus)
{
    signIn();
    ASSERT_TRUE(openTranslationLanguagePicker());
    EXPECT_TRUE(busShows(displayName(TranslationTargetLanguage::german)));
}

class SettingsFocusPlacesDesktopTest : public SettingsWindowFixture
{ };

TEST_F(SettingsFocusPlacesDesktopTest, EveryPaneKeepsANamedFocusThroughADictation)
{
    model = makeModel();
    model->applyAccountSession(graceSession(), QuilloAccountStatus::signedIn, false);
    QWidget &window = showSettings();
    forEachOfferedPane(window, [&](QAbstractButton &entry) {
        expectNamedFocusDuringDictations(
            window, entry, [this](DictationPhase phase) { setPhase(std::move(phase)); });
    });
}

// Settings opened at a permission that is granted focus its row, named by the permission; each
// row's button is named by what it allows.
TEST_F(SettingsFocusPlacesDesktopTest, PermissionsAreNamedByWhatTheyAllow)
{
    accessibility.granted = true;
    microphone.current = MicrophoneAuthorization::denied;
    model = makeModel();
    ASSERT_TRUE(activateAndWait(showSettings(SettingsDestination::accessibility)));
    processPendingEvents();
    EXPECT_EQ(busName(QApplication::focusWidget()), L10n::string(u"permission.accessibility.title"))
        << describeFocus();

    QStringList buttonNames;
    for (const auto *button :
        find<QWidget>(u"settings.permissions"_s)->findChildren<QAbstractButton *>())
        buttonNames.append(busName(button));
    EXPECT_EQ(buttonNames,
        QStringList({L10n::string(u"permission.accessibility.title") + u": "_s
                + L10n::string(u"common.allowed"),
            L10n::string(u"permission.microphone.title") + u": "_s
                + L10n::string(u"common.allow")}));
}

// The interface language's list is on the accessibility bus while it is open.
TEST_F(SettingsFocusPlacesDesktopTest, TheInterfaceLanguagePickerIsOnTheAccessibilityBus)
{
    model = makeModel();
    ASSERT_TRUE(openLanguagePicker());
    EXPECT_TRUE(busShows(u"Deutsch"_s));
}

} // namespace
