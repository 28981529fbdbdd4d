/*
 * Drives the status menu's controller over a model of fakes and checks its rows: their text,
 * enabled state, check marks, direction, look and what a screen reader reads. Model changes reach
 * the rows through the event loop, so a test changes the model, processes pending events and only
 * then reads a row. In the other direction a test triggers a row, sends a key or calls perform(),
 * and looks at the model or at the list of calls that the navigation callbacks fill. The
 * accessibility test reads the menu back over the bus from within the same process, which works
 * only while events go on being processed.
 */
#include "Panels/StatusMenuController.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/EnglishTexts.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/RunTask.h"
#include "Fakes/ShownTexts.h"
#include "Localization/L10n.h"
#include "Panels/StatusMenuTexts.h"
#include "Platform/Linux/AtspiBusElement.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;
using namespace std::chrono_literals;

namespace {

// The menu's pictures are held closer to their references than the panels' default allows.
constexpr int channelTolerance = 24;

// AtspiRole of a menu's rows.
constexpr quint32 atspiMenuItemRole = 35;

// A window of this process as a screen reader reads it over the AT-SPI bus, from the element a
// focus event names (a popup menu is no child of the application's root): every element's name
// under its parents' names joined by " > ", with its role. Asked with asynchronous calls while
// this thread goes on answering them.
class AccessibilityBusReader
{
public:
    // One element found on the bus. A child's path is its ancestors' names and its own, as in
    // "Microphone > Headset"; a role of 0 stands for one that could not be read.
    struct Element
    {
        QString path;
        quint32 role = 0;
    };

    // The elements under `window`, `depth` levels deep; empty when the bus or this application
    // cannot be reached.
    QList<Element> read(QObject &window, int depth)
    {
        // A lambda, so that each request gets the full limit from the moment it is made, not what
        // earlier requests left of it.
        const auto deadline = [] { return std::chrono::steady_clock::now() + hangLimit; };
        QList<Element> found;
        const auto applications
            = RunningTask(AtspiBusElement::desktop().children(deadline())).wait();
        for (const AtspiBusElement &application :
            applications.value_or(QList<AtspiBusElement> {})) {
            const auto process
                = RunningTask(AtspiBusElement::processIdOf(application.service(), deadline()))
                      .wait();
            // The desktop lists the applications of the whole session; only the one with our own
            // process id is read.
            if (process != QCoreApplication::applicationPid())
                continue;
            // Qt's AT-SPI bridge names an element's object path by its unique accessible id, so
            // the window can be addressed directly without being found under the application's
            // root.
            const QAccessible::Id id
                = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&window));
            collect(AtspiBusElement(application.service(),
                        u"/org/a11y/atspi/accessible/"_s + QString::number(id)),
                {}, depth, found);
        }
        return found;
    }

private:
    // Appends the children of `element` and, after each child, that child's own descendants, so a
    // parent comes before what is under it. `depth` counts the levels still to read: 1 reads the
    // children alone, 0 nothing. The element it starts from is not listed itself.
    void collect(
        const AtspiBusElement &element, const QString &parentPath, int depth, QList<Element> &found)
    {
        if (depth == 0)
            return;
        // Shared by the request for the children and those for their roles; each recursive call
        // sets its own.
        const auto deadline = std::chrono::steady_clock::now() + hangLimit;
        const auto children = RunningTask(element.children(deadline)).wait();
        // Children that cannot be read count as none, so a failed request shortens the result
        // instead of ending the reading.
        for (const AtspiBusElement &child : children.value_or(QList<AtspiBusElement> {})) {
            // A child of the starting window has no prefix, so a top-level row's path is just its
            // label.
            const QString path
                = parentPath.isEmpty() ? name(child) : parentPath + u" > "_s + name(child);
            found.append({path, RunningTask(child.role(deadline)).wait().value_or(0)});
            collect(child, path, depth - 1, found);
        }
    }

    // Reads the Name property with a plain D-Bus call; the name is empty when there is no bus or
    // no valid reply.
    static QString name(const AtspiBusElement &element)
    {
        const auto bus = AtspiBusElement::connectedBus();
        if (!bus)
            return {};
        QDBusMessage get = QDBusMessage::createMethodCall(
            element.service(), element.path(), u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << u"org.a11y.atspi.Accessible"_s << u"Name"_s;
        const QDBusPendingCall call = bus->asyncCall(get, hangLimitMsecs);
        // The element asked belongs to this very process, so a blocking call would keep this
        // thread from answering it. Processing events here lets the request be served and its
        // reply arrive.
        processEventsUntil([&] { return call.isFinished(); });
        const QDBusPendingReply<QDBusVariant> reply = call;
        return reply.isValid() ? reply.value().variant().toString() : QString();
    }
};

// The status menu over a model of fakes, signed in, with a microphone listed.
class StatusMenuDesktopTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        // A skip returns from SetUp() and keeps the test body from running, so no test meets the
        // null model and controller it leaves behind.
        AppModelFixture::SetUp();
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        // Stored before the model is made, so that the token is there from the model's start.
        keychain->token = u"stored-token"_s;
        model = makeModel();
        inputDevices->refresh();
        StatusMenuController::Navigation navigation;
        // The callbacks only write down what was asked for. Quitting in particular becomes an
        // entry in the list, and the test program runs on.
        navigation.quit = [this] { calls.append(u"quit"_s); };
        navigation.settings = [this] { calls.append(u"settings"_s); };
        navigation.writingStyles = [this] { calls.append(u"writingStyles"_s); };
        navigation.showError = [this](const QString &message) { calls.append(message); };
        controller
            = std::make_unique<StatusMenuController>(*model, *dictation, *inputDevices, navigation);
        // Goes into the same list as the navigation, so a test that compares the whole list also
        // proves that nothing else was called.
        QObject::connect(dictation.get(), &DictationController::stepAsideRequested, model.get(),
            [this] { calls.append(u"stepAside"_s); });
        // The rows are written in this turn of the event loop; before it row() would find nothing.
        processPendingEvents();
    }

    // Finds a row by its object name, which does not change with the language or the state as its
    // text does. The result is null for an unknown identifier, and the tests use it unchecked.
    QAction *row(const QString &identifier) const
    {
        return controller->menu()->findChild<QAction *>(identifier);
    }

    std::unique_ptr<AppModel> model;
    // Declared after the model it refers to, so it is destroyed first.
    std::unique_ptr<StatusMenuController> controller;
    QStringList calls;
};

TEST_F(StatusMenuDesktopTest, ShowsTheRowsInOrderWithTheirHints)
{
    // Separators are written as "-" and everything is joined with "|", so one comparison covers
    // the rows, their order, their grouping and the hint after each tab.
    QStringList texts;
    for (const QAction *action : controller->menu()->actions())
        texts.append(action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(texts.join(u'|').toStdString(),
        (QStringList {L10n::string(u"menu.status.open_home"), u"-"_s,
             L10n::string(u"menu.status.start_dictation") + u"\tRight Ctrl"_s,
             L10n::string(u"menu.status.start_translation") + u"\t"_s
                 + menuHint(model->preferences().shortcuts.translation),
             u"-"_s,
             L10n::string(u"writing_style.title") + u"\t"_s
                 + L10n::string(u"writing_style.correction.title"),
             L10n::string(u"menu.status.translate_to") + u"\t"_s
                 + localizedName(model->preferences().translationTargetLanguage),
             L10n::string(u"menu.status.show_history"), u"-"_s,
             L10n::string(u"menu.system_audio.title") + u"\t"_s
                 + L10n::string(u"menu.system_audio.summary.mute"),
             L10n::string(u"menu.microphone.title") + u"\t"_s
                 + L10n::string(u"common.system_default"),
             L10n::string(u"menu.settings") + u"\tCtrl+,"_s,
             L10n::string(u"menu.quit") + u"\tCtrl+Q"_s})
            .join(u'|')
            .toStdString());
}

// The rows are written a turn after the menu is made; a menu opened before that turn (a click on
// the icon queued while the program was still being built) shows them all the same.
TEST_F(StatusMenuDesktopTest, AMenuOpenedBeforeItsFirstTurnShowsItsRows)
{
    // Lists the object names, with "-" for a separator, so the comparison is about which rows
    // there are and in what order.
    const auto identifiers = [](const QMenu &menu) {
        QStringList list;
        for (const QAction *action : menu.actions())
            list.append(action->isSeparator() ? u"-"_s : action->objectName());
        return list.join(u' ').toStdString();
    };
    // No events are processed between making this controller and opening its menu, so its first
    // turn cannot have come. The fixture's controller had its turn in SetUp() and serves as the
    // reference.
    StatusMenuController early(*model, *dictation, *inputDevices, {});
    QMenu *menu = early.menu();
    menu->popup(QPoint(40, 40));
    // Without this, two empty menus would pass as equal.
    EXPECT_FALSE(controller->menu()->actions().isEmpty());
    EXPECT_EQ(identifiers(*menu), identifiers(*controller->menu()));
    menu->close();
}

// A screen reader reads each row as its label: the title and its spoken shortcut or full value,
// never the tab-separated text the row is drawn from; picker entries by the style's or device's
// name as written and the language's display name.
TEST_F(StatusMenuDesktopTest, AScreenReaderReadsEachRowAndPickerEntryByItsLabel)
{
    // The runs of spaces are deliberate: a label that collapsed them would no longer match the
    // name as written.
    const QString device = u"USB  Audio   Device"_s;
    // Set after the refresh in SetUp(), and the test asks for no other, so the entry expected
    // below also shows that the menu picks up a device that came later.
    inputDevices->systemDevices = {{3, u"usb"_s, device}};
    model->setTranslationTargetLanguage(TranslationTargetLanguage::german);
    QMenu *menu = controller->menu();
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));

    // Keyed by path, so elements with the same path, such as unnamed ones, fall together and the
    // last role read stays.
    QHash<QString, quint32> roles;
    for (const AccessibilityBusReader::Element &element : AccessibilityBusReader().read(*menu, 5))
        roles.insert(element.path, element.role);
    // Hidden before the first assertion on the result, since a failing ASSERT returns at once and
    // would leave the popup open.
    menu->hide();
    ASSERT_FALSE(roles.isEmpty()) << "the menu is on the accessibility bus";

    const QString style = L10n::string(u"writing_style.title") + u": "_s
        + L10n::string(u"writing_style.correction.title");
    const QString language = L10n::string(u"menu.status.translate_to") + u": "_s
        + localizedName(TranslationTargetLanguage::german);
    const QString microphone
        = L10n::string(u"menu.microphone.title") + u": "_s + L10n::string(u"common.system_default");
    // The labels expected at the top level. For settings and quit the shortcut is taken from the
    // drawn text: section(u'\t', 1) of "Settings\tCtrl+," is "Ctrl+,", which the label joins with
    // ": " instead of the tab.
    const QStringList rows {
        L10n::string(u"menu.status.open_home"),
        L10n::string(u"menu.status.start_dictation") + u": "_s
            + model->preferences().shortcuts.dictation.first().displayText(),
        style,
        language,
        L10n::string(u"menu.status.show_history"),
        L10n::string(u"menu.system_audio.title") + u": "_s
            + L10n::string(u"menu.system_audio.summary.mute"),
        microphone,
        L10n::string(u"menu.settings") + u": "_s + row(u"settings"_s)->text().section(u'\t', 1),
        L10n::string(u"menu.quit") + u": "_s + row(u"quit"_s)->text().section(u'\t', 1),
    };
    // The hash gives the paths in no particular order; they are only searched, never compared as a
    // sequence.
    QStringList menuPaths;
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        menuPaths.append(it.key());
    for (const QString &label : rows) {
        SCOPED_TRACE(label.toStdString());
        const auto path = std::ranges::find(menuPaths, label);
        ASSERT_NE(path, menuPaths.end()) << menuPaths.join(u'\n').toStdString();
        EXPECT_EQ(roles.value(*path), atspiMenuItemRole);
    }
    // Tests both ends of a path, so levels between a row and its picker entry do not matter. For
    // "Row > Entry" the prefix "Row > " and the suffix " > Entry" overlap and still match.
    const auto entry = [&](const QString &within, const QString &label) {
        return std::ranges::any_of(menuPaths, [&](const QString &path) {
            return path.startsWith(within) && path.endsWith(u" > "_s + label);
        });
    };
    EXPECT_TRUE(entry(microphone + u" > "_s, device)) << "the device's name as written";
    EXPECT_TRUE(entry(language + u" > "_s, displayName(TranslationTargetLanguage::german)))
        << "the language's display name, without its isolating marks";
    EXPECT_FALSE(std::ranges::any_of(menuPaths, [](const QString &path) {
        return path.contains(u'\t');
    })) << "no row reads its drawn text";
}

TEST_F(StatusMenuDesktopTest, AModelChangeOutsideTheSnapshotLeavesTheMenuAlone)
{
    int rewrites = 0;
    QObject::connect(controller.get(), &StatusMenuController::rewritten, [&] { ++rewrites; });

    // The audio level changes often during a recording but appears in no row, so it must not cause
    // a rewrite.
    dictation->state().setAudioLevel(0.7);
    processPendingEvents();
    EXPECT_EQ(rewrites, 0);

    model->setSystemAudioBehavior(SystemAudioBehavior::duck);
    processPendingEvents();
    // Exactly one rewrite, which also proves that the counter is connected and that the 0 above
    // means something.
    EXPECT_EQ(rewrites, 1);
    EXPECT_TRUE(
        row(u"systemAudio"_s)->text().contains(L10n::string(u"menu.system_audio.summary.duck")));
}

TEST_F(StatusMenuDesktopTest, ChoosingARowActsOnTheModel)
{
    // The choice reaches the model within trigger(), so the preference is read without processing
    // events first.
    row(u"systemAudio"_s)->menu()->findChild<QAction *>(u"unchanged"_s)->trigger();
    EXPECT_EQ(model->preferences().systemAudioBehavior, SystemAudioBehavior::unchanged);

    row(u"style"_s)->menu()->findChild<QAction *>(u"deep"_s)->trigger();
    EXPECT_EQ(model->preferences().writingStyles.selectedID, u"deep"_s);

    row(u"dictation"_s)->trigger();
    // Triggering only asks the windows to step aside at first; the session starts later.
    EXPECT_EQ(calls, QStringList {u"stepAside"_s});
    // After the windows stepped aside the session connects; its row offers to cancel it, and
    // settings are locked.
    ASSERT_TRUE(processEventsUntil([&] {
        // The fake clock moves only when it is advanced, so each round of the wait gives it 20 ms
        // to let waits measured by it run out.
        clock.advance(std::chrono::milliseconds(20));
        return model->dictationState().phase().kind() == DictationPhase::Kind::connecting;
    }));
    // The phase has changed; this turn brings the rows up to date with it.
    processPendingEvents();
    EXPECT_TRUE(row(u"dictation"_s)->text().startsWith(L10n::string(u"menu.status.cancel_start")));
    // Only the choice of a style is locked; the row that manages the styles stays enabled.
    EXPECT_FALSE(row(u"style"_s)->menu()->findChild<QAction *>(u"light"_s)->isEnabled());
    EXPECT_TRUE(row(u"style"_s)->menu()->findChild<QAction *>(u"manageStyles"_s)->isEnabled());
    EXPECT_FALSE(row(u"translation"_s)->isEnabled());

    // A stale finish matches no row of the fresh state: nothing happens.
    controller->perform(
        {StatusMenuCommand::Kind::recording, StatusMenuAction::finish(QUuid::createUuid()), {}});
    EXPECT_TRUE(row(u"dictation"_s)->text().startsWith(L10n::string(u"menu.status.cancel_start")));

    // The row cancels the start it was offered for.
    row(u"dictation"_s)->trigger();
    // The row offers a start again only once the cancelled session is over and the menu has been
    // rewritten, hence the wait.
    EXPECT_TRUE(processEventsUntil([&] {
        return row(u"dictation"_s)->text().startsWith(L10n::string(u"menu.status.start_dictation"));
    }));
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::idle);
}

TEST_F(StatusMenuDesktopTest, ACheckMarkShowsTheModelsChoiceWhicheverRowWasClicked)
{
    model->setSystemAudioBehavior(SystemAudioBehavior::duck);
    processPendingEvents();
    // The submenu is fetched once and used across later rewrites, while its actions are looked up
    // anew each time.
    QMenu *choices = row(u"systemAudio"_s)->menu();
    const auto checked = [&](const QString &identifier) {
        return choices->findChild<QAction *>(identifier)->isChecked();
    };

    // Choosing the choice already made changes nothing, so its mark stays.
    choices->findChild<QAction *>(u"duck"_s)->trigger();
    processPendingEvents();
    EXPECT_TRUE(checked(u"duck"_s));
    EXPECT_FALSE(checked(u"unchanged"_s));

    model->setSystemAudioBehavior(SystemAudioBehavior::unchanged);
    processPendingEvents();
    EXPECT_FALSE(checked(u"duck"_s));
    EXPECT_TRUE(checked(u"unchanged"_s));
}

TEST_F(StatusMenuDesktopTest, AnOpenAccountDeletionLeavesNoRowThatRecordsOrChanges)
{
    startSignedIn(*model);
    model->beginAccountDeletion();
    // The rest rests on the deletion being open, so the test stops here if it is not.
    ASSERT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::notice());
    processPendingEvents();
    // One entry for each way to record or to change a setting: dictation, translation, a style and
    // a system audio choice.
    const auto recordingAndChoices = [this] {
        return QList<bool> {row(u"dictation"_s)->isEnabled(), row(u"translation"_s)->isEnabled(),
            row(u"style"_s)->menu()->findChild<QAction *>(u"light"_s)->isEnabled(),
            row(u"systemAudio"_s)->menu()->findChild<QAction *>(u"duck"_s)->isEnabled()};
    };
    EXPECT_EQ(recordingAndChoices(), QList<bool>({false, false, false, false}));
    EXPECT_TRUE(row(u"settings"_s)->isEnabled());
    // A disabled QAction ignores trigger(), so not even the request to step aside is made.
    row(u"dictation"_s)->trigger();
    EXPECT_TRUE(calls.isEmpty());

    model->cancelAccountDeletion();
    processPendingEvents();
    // With the deletion cancelled all four come back, which shows that the open deletion was what
    // disabled them.
    EXPECT_EQ(recordingAndChoices(), QList<bool>({true, true, true, true}));
}

TEST_F(StatusMenuDesktopTest, CtrlCommaAndCtrlQPerformTheirRowsWhileTheMenuIsOpen)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList calls;
    };
    // A row is performed only for its key with Ctrl. An extra keypad modifier is ignored, while an
    // added Shift or Alt, or a missing Ctrl, leaves the list empty.
    const Case cases[] = {
        {Qt::Key_Q, Qt::ControlModifier, {u"quit"_s}},
        {Qt::Key_Comma, Qt::ControlModifier, {u"settings"_s}},
        // Caps lock changes neither the key nor the chord.
        {Qt::Key_Q, Qt::ControlModifier | Qt::KeypadModifier, {u"quit"_s}},
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {Qt::Key_Comma, Qt::ControlModifier | Qt::AltModifier, {}},
        {Qt::Key_Q, Qt::NoModifier, {}},
    };
    for (const Case &c : cases) {
        calls.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        // Delivered straight to the menu and handled before sendEvent() returns, so the calls can
        // be compared at once.
        QApplication::sendEvent(controller->menu(), &press);
        EXPECT_EQ(calls, c.calls) << c.key << " " << int(c.modifiers);
    }
}

TEST_F(StatusMenuDesktopTest, LooksAsItShouldIdleAndListening)
{
    QMenu *menu = controller->menu();
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));
    processPendingEvents();
    EXPECT_TRUE(matchesReferenceScreenshot(
        menu->grab().toImage(), u"Panels/Screenshots"_s, u"status-menu-idle"_s, channelTolerance));

    // The session starts while the menu is open, so the second picture shows rows rewritten in
    // place, not a menu opened afresh.
    driveSession(*model, DictationPhase::Kind::listening);
    processPendingEvents();
    EXPECT_TRUE(row(u"dictation"_s)->text().startsWith(L10n::string(u"menu.status.end_dictation")));
    // The new texts need a different width; the menu is fitted to them before it is grabbed.
    menu->adjustSize();
    processPendingEvents();
    EXPECT_TRUE(matchesReferenceScreenshot(menu->grab().toImage(), u"Panels/Screenshots"_s,
        u"status-menu-listening"_s, channelTolerance));
    menu->close();
}

TEST_F(StatusMenuDesktopTest, FollowsTheDirectionOfTheInterfaceLanguage)
{
    // The direction of the menu and of every submenu below it. Asserting that one direction is
    // absent therefore proves that all of them have the other.
    const auto directions = [this] {
        QList<Qt::LayoutDirection> list {controller->menu()->layoutDirection()};
        for (const QMenu *submenu : controller->menu()->findChildren<QMenu *>())
            list.append(submenu->layoutDirection());
        return list;
    };
    model->setInterfaceLanguage(InterfaceLanguage::arabic);
    processPendingEvents();
    EXPECT_FALSE(directions().contains(Qt::LeftToRight));

    QMenu *menu = controller->menu();
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));
    processPendingEvents();
    EXPECT_TRUE(matchesReferenceScreenshot(menu->grab().toImage(), u"Panels/Screenshots"_s,
        u"status-menu-right-to-left"_s, channelTolerance));
    menu->close();

    // The way back is checked too, so a direction set once for Arabic does not stick.
    model->setInterfaceLanguage(InterfaceLanguage::system);
    processPendingEvents();
    EXPECT_FALSE(directions().contains(Qt::RightToLeft));
}

TEST_F(StatusMenuDesktopTest, ReadsAndLooksRightInTheTranslatedLanguages)
{
    QMenu *menu = controller->menu();
    for (const InterfaceLanguage language : checkedTranslations) {
        SCOPED_TRACE(englishName(language).toStdString());
        model->setInterfaceLanguage(language);
        processPendingEvents();
        // The English texts are built after the language is set, because they are made for the
        // locale in use at that moment.
        EXPECT_TRUE(showsNoEnglishText(*menu, EnglishTexts(L10n::localeIdentifier())));

        menu->popup(QPoint(40, 40));
        ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));
        processPendingEvents();
        EXPECT_TRUE(matchesReferenceScreenshot(menu->grab().toImage(), u"Panels/Screenshots"_s,
            u"status-menu-"_s + englishName(language).toLower(), channelTolerance));
        // Closed in each round, so that the next language is shown by a menu opened anew and not
        // by one resized while open.
        menu->close();
    }
}

// A style row chosen after its style went (the menu was open meanwhile) opens the styles page and
// tells why, by the localization key of the text, so that the notice can follow the language.
TEST_F(StatusMenuDesktopTest, AStyleThatCannotBeChosenOpensTheStylesPageAndTellsWhy)
{
    const QString selected = model->preferences().writingStyles.selectedID;
    // No row exists for a style that is gone, so the command goes to the controller directly, as a
    // click on the outdated row would have sent it.
    controller->perform({StatusMenuCommand::Kind::selectStyle, {}, u"gone"_s});
    // The order counts: the page opens first, then the error is told. The callback stores the
    // message unchanged, so the list holds the key itself and not its translation.
    EXPECT_EQ(calls, (QStringList {u"writingStyles"_s, u"writing_style.error.invalidCard"_s}));
    EXPECT_EQ(model->preferences().writingStyles.selectedID, selected);
}

} // namespace
