#include "Fakes/EventLoop.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Fakes/RealKeyboard.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "MainWindow/MainWindowFixture.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"
#include "Settings/SettingsWindow/InterfaceLanguageRow.h"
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

// The sign-in screen from the keyboard alone: it opens on the first method, which Return presses;
// a failed attempt gives the focus back to that method, which tells why, and the failure is the
// next Tab stop after the methods; then come the two legal links, each named, which Return and
// Enter open. After a sign-out the screen opens on the first method again.
TEST_F(MainWindowFocusPlacesDesktopTest, TheSignInScreenIsWorkedFromTheKeyboard)
{
    ASSERT_TRUE(activateAndWait(*view));
    RealKeyboard keyboard;
    auto *google = find<QAbstractButton>(u"authentication.google"_s);
    ASSERT_EQ(QApplication::focusWidget(), google) << describeFocus();

    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    ASSERT_TRUE(processEventsUntil([this] { return accountClient->transactionReply.isWaiting(); }));
    accountClient->transactionReply.resolve(QuilloAccountError::network);
    ASSERT_TRUE(processEventsUntil([google] { return google->isEnabled(); }));
    processPendingEvents();
    const QString failure = L10n::string(u"account.error.network");
    EXPECT_EQ(QApplication::focusWidget(), google) << describeFocus();
    EXPECT_EQ(google->accessibleDescription(), failure);

    QStringList stops;
    for (int press = 0; press < 5; ++press) {
        ASSERT_TRUE(keyboard.press(Qt::Key_Tab));
        stops.append(busName(QApplication::focusWidget()));
    }
    EXPECT_EQ(stops,
        (QStringList {L10n::string(u"account.method.apple"), L10n::string(u"account.method.email"),
            failure, L10n::string(u"legal.terms"), L10n::string(u"legal.privacy")}));
    ASSERT_TRUE(keyboard.press(Qt::Key_Enter));
    ASSERT_TRUE(keyboard.press(Qt::Key_Backtab));
    ASSERT_TRUE(keyboard.press(Qt::Key_Return));
    EXPECT_EQ(website.openedURLs,
        (QList<QUrl> {QUrl(u"https://quillo.test/privacy"_s), QUrl(u"https://quillo.test/terms"_s)}));

    // A restore that ends without a session leaves the focus on the first method.
    model->applyAccountSession(std::nullopt, QuilloAccountStatus::restoring, false);
    processPendingEvents();
    model->applyAccountSession(std::nullopt, QuilloAccountStatus::expired, false);
    processPendingEvents();
    EXPECT_EQ(QApplication::focusWidget(), google) << describeFocus();

    signIn();
    find(u"sidebar.home"_s)->setFocus(Qt::TabFocusReason);
    model->applyAccountSession(std::nullopt, QuilloAccountStatus::signedOut, false);
    processPendingEvents();
    EXPECT_EQ(QApplication::focusWidget(), google) << describeFocus();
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
// row's button is named by what it allows, joined as the language joins a label and its value.
TEST_F(SettingsFocusPlacesDesktopTest, PermissionsAreNamedByWhatTheyAllow)
{
    accessibility.granted = true;
    microphone.current = MicrophoneAuthorization::denied;
    model = makeModel();
    ASSERT_TRUE(activateAndWait(showSettings(SettingsDestination::accessibility)));
    processPendingEvents();
    EXPECT_EQ(busName(QApplication::focusWidget()), L10n::string(u"permission.accessibility.title"))
        << describeFocus();

    const struct
    {
        InterfaceLanguage language;
        QString separator;
    } cases[] = {
        {InterfaceLanguage::english, u": "_s},
        {InterfaceLanguage::french, u"\u00a0: "_s},
        {InterfaceLanguage::simplifiedChinese, u"\uff1a"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.language).toStdString());
        L10n::setInterfaceLanguage(c.language);
        processPendingEvents();
        QStringList buttonNames;
        for (const auto *button :
            find<QWidget>(u"settings.permissions"_s)->findChildren<QAbstractButton *>())
            buttonNames.append(busName(button));
        EXPECT_EQ(buttonNames,
            QStringList({L10n::string(u"permission.accessibility.title") + c.separator
                    + L10n::string(u"common.allowed"),
                L10n::string(u"permission.microphone.title") + c.separator
                    + L10n::string(u"common.allow")}));
    }
}

// The interface language from the keyboard: the button is named with the language it shows, a
// screen reader reads which row of the list is checked, and Return or Enter on a row chooses its
// language and leaves the focus, shown, on the button, in a language written right to left too.
TEST_F(SettingsFocusPlacesDesktopTest, TheInterfaceLanguageIsChosenFromTheKeyboard)
{
    model = makeModel();
    RealKeyboard keyboard;
    const auto buttonName = [](const QString &language) {
        return L10n::format(u"accessibility.labelled_value",
            {L10n::string(u"settings.interface_language.title"), language});
    };
    const struct
    {
        Qt::Key key;
        InterfaceLanguage chosen;
        QString shown;
    } cases[] = {
        {Qt::Key_Return, InterfaceLanguage::german, u"Deutsch"_s},
        {Qt::Key_Enter, InterfaceLanguage::arabic, u"العربية"_s},
        {Qt::Key_Return, InterfaceLanguage::english, u"English"_s},
    };
    QString current = nativeName(model->preferences().interfaceLanguage);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        QWidget &window = showSettings(SettingsDestination::general);
        ASSERT_TRUE(activateAndWait(window));
        auto *languageRow = find<InterfaceLanguageRow>(u"settings.interface-language"_s);
        QAbstractButton *button = languageRow->pickerButton();
        EXPECT_EQ(busName(button), buttonName(current));
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(keyboard.press(Qt::Key_Tab));
        ASSERT_TRUE(keyboard.press(Qt::Key_Backtab));
        ASSERT_EQ(QApplication::focusWidget(), button) << describeFocus();
        ASSERT_TRUE(keyboard.press(Qt::Key_Space));
        InterfaceLanguagePicker *picker = languageRow->picker();
        ASSERT_TRUE(picker);

        const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
        ASSERT_TRUE(tree.has_value());
        QStringList checked;
        int rows = 0;
        for (const AccessibilityBusNode *node : tree->all()) {
            if (node->roleName != u"check box")
                continue;
            ++rows;
            if (node->has(AccessibilityBusState::checked))
                checked.append(node->name);
        }
        EXPECT_EQ(rows, 61);
        EXPECT_EQ(checked, QStringList {current});

        auto *row = picker->findChild<QWidget *>(
            u"settings.interface-language."_s + rawValue(c.chosen));
        ASSERT_TRUE(row);
        ASSERT_TRUE(activateAndWait(*picker));
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(keyboard.press(c.key));
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->preferences().interfaceLanguage == c.chosen; }));
        processPendingEvents();
        EXPECT_EQ(QApplication::focusWidget(), button) << describeFocus();
        EXPECT_EQ(busName(button), buttonName(c.shown));
        EXPECT_TRUE(button->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            << "the focus on the button is not shown";
        current = c.shown;
    }
}

// The interface language's list is on the accessibility bus while it is open.
TEST_F(SettingsFocusPlacesDesktopTest, TheInterfaceLanguagePickerIsOnTheAccessibilityBus)
{
    model = makeModel();
    ASSERT_TRUE(openLanguagePicker());
    EXPECT_TRUE(busShows(u"Deutsch"_s));
}

} // namespace
