/*
 * Runs the real HomeView on fake permissions, a clock moved by hand and a history store of its
 * own. showView() signs a user in, reads the permissions and makes the page; save() adds a
 * dictation at a chosen time; the tests then click, change permissions and compare pictures. The
 * page catches up with the model and the history through the event loop, so changes are followed
 * by processPendingEvents() before anything is checked.
 */
#include "MainWindow/HomePage/HomeView.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/ShownTexts.h"
#include "Fakes/WindowActivation.h"
#include "History/HistoryStore.h"
#include "Localization/L10n.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace Quillo {

// The model and the view are made by showView() and not by SetUp, so a test can first set the fake
// permissions or save dictations that the page should find when it opens.
class HomeViewDesktopTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        // Widgets need a QApplication. GTEST_SKIP returns from SetUp at once, leaving the members
        // below unset; gtest still calls TearDown, where resetting the empty pointers does
        // nothing.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        HistoryStore::Options options;
        options.process.insert(u"XCTestConfigurationFilePath"_s, QString());
        // The store is given the address of recordClock, so the clock must outlive it. Members are
        // destroyed in reverse order of declaration, which is why recordClock is declared before
        // history.
        history = std::make_unique<HistoryStore>(
            options, HistoryStore::Collaborators {.clock = &recordClock});
        // Nothing is opened: the requested destination is noted, and the tests compare the whole
        // list, so a surplus request fails them as well.
        navigation.openSettings = [this](std::optional<SettingsDestination> destination) {
            openedSettings.push_back(destination);
        };
    }
    void TearDown() override
    {
        // The view was built on the model, so it goes first, and both go before the base fixture
        // takes down what the model was made from.
        view.reset();
        model.reset();
        AppModelFixture::TearDown();
    }

    void showView()
    {
        // The session and the permissions are applied before the page exists, so it opens in its
        // final state. A fake permission set before this call is picked up by
        // refreshPermissions().
        model = makeModel();
        model->applyAccountSession(QuilloAccountSession {.token = u"token"_s,
                                       .userID = u"ada"_s,
                                       .email = u"ada@example.com"_s,
                                       .verified = true,
                                       .name = u"Ada"_s,
                                       .initials = u"A"_s},
            QuilloAccountStatus::signedIn, false);
        model->refreshPermissions();
        reopenView();
    }
    // The page as the main window makes it anew for each visit and each interface language.
    void reopenView()
    {
        // Assigning the new page directly would build it while the old one was still alive and
        // following the same model. The reset makes sure there is one page at a time.
        view.reset();
        view = std::make_unique<HomeView>(*model, *history, navigation);
        new AppFocusScope(view.get());
        // A fixed size, since the reference pictures are compared with a grab of the whole view.
        view->resize(860, 1000);
        view->show();
        processPendingEvents();
    }

    // Saved at `hour`:`minute` today, so that pictures do not depend on the time they are taken.
    void save(const QString &text, int hour, int minute,
        const std::optional<TextProcessingMetadata> &metadata = {})
    {
        // The clock is moved by the difference to the wanted time: saving at 9:20 and then at 9:41
        // advances it by 21 minutes, and saving at 9:41 once more advances it by nothing. The
        // times of one test should therefore not go backwards.
        const QDateTime at(recordClock.now().toLocalTime().date(), QTime(hour, minute));
        recordClock.advance(std::chrono::milliseconds(recordClock.now().msecsTo(at)));
        history->saveLocalRecord(
            text, u"Mail"_s, QUuid::createUuid(), metadata.value_or(TextProcessingMetadata {}));
        processPendingEvents();
    }

    // Gives null when the page has no such button, so callers ask for names they expect to exist.
    QAbstractButton *button(const QString &name) const
    {
        return view->findChild<QAbstractButton *>(name);
    }
    // False both for a widget that does not exist and for one that is hidden, itself or through a
    // parent.
    bool shows(const QString &name) const
    {
        const auto *widget = view->findChild<QWidget *>(name);
        return widget && widget->isVisible();
    }

    void expectLooksLike(const QString &name)
    {
        // Pending layout and content changes have to arrive before the picture is taken, or it
        // would show the state before them.
        processPendingEvents();
        EXPECT_TRUE(matchesReferenceScreenshot(
            view->grab().toImage(), u"MainWindow/HomePage/Screenshots"_s, name));
    }

    // Dates the saved records and is the page's today: the times a test gives, in order.
    ManualClock recordClock;
    std::unique_ptr<HistoryStore> history;
    MainNavigationModel navigation;
    // One entry for each request, in order; an empty entry would be a request that names no
    // destination.
    std::vector<std::optional<SettingsDestination>> openedSettings;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<HomeView> view;
};

} // namespace Quillo

namespace {

TEST_F(HomeViewDesktopTest, ReadyWithRecentDictationsAndItsLinks)
{
    showView();
    EXPECT_FALSE(shows(u"home.recent"_s)) << "no history, no section";
    EXPECT_TRUE(view->findChild<QWidget *>(u"home.shortcuts.footer"_s)->isVisible());
    save(u"Remind me to call the bank tomorrow"_s, 9, 20);
    save(u"Thanks a lot for your help"_s, 9, 41,
        TextProcessingMetadata {TextProcessingOperation::translation,
            TranslationTargetLanguage::arabic, TextProcessingOutcome::translationFailed});
    // The section was not shown a moment ago; both rows have to appear in the open page, without
    // it being made anew.
    ASSERT_EQ(view->findChildren<QWidget *>(u"home.recent.row"_s).size(), 2);
    // A page made after the dictations were saved must show them too, and this is the one that is
    // photographed.
    reopenView();
    EXPECT_FALSE(shows(u"home.go_to_settings"_s));
    const QStringList texts = shownTexts(*view);
    EXPECT_TRUE(texts.contains(u"09:20"_s) && texts.contains(u"09:41"_s))
        << "each dictation at the time the store's clock dated it";
    expectLooksLike(u"home-ready"_s);

    button(u"home.shortcuts.change-settings"_s)->click();
    EXPECT_EQ(openedSettings,
        std::vector<std::optional<SettingsDestination>> {SettingsDestination::shortcuts});
    // Unlike the settings link, this one stays in the main window and changes its selected
    // section.
    button(u"home.view_all"_s)->click();
    EXPECT_EQ(navigation.selection(), MainSection::history);
}

TEST_F(HomeViewDesktopTest, AMicrophoneRefusedLeadsToItsSettings)
{
    // Has to be set before showView(), which passes the permissions on to the model.
    microphone.current = MicrophoneAuthorization::denied;
    showView();
    // Both tiles call their status widget by the same name, so it is looked up inside its own
    // tile.
    EXPECT_EQ(view->findChild<QWidget *>(u"home.readiness.accessibility"_s)
                  ->findChild<QWidget *>(u"home.readiness.status"_s)
                  ->accessibleName(),
        L10n::string(u"common.allowed"));
    EXPECT_EQ(view->findChild<QWidget *>(u"home.readiness.microphone"_s)
                  ->findChild<QWidget *>(u"home.readiness.status"_s)
                  ->accessibleName(),
        L10n::string(u"common.required"));
    expectLooksLike(u"home-microphone-refused"_s);
    button(u"home.go_to_settings"_s)->click();
    EXPECT_EQ(openedSettings,
        std::vector<std::optional<SettingsDestination>> {SettingsDestination::microphone});

    // Changing the fake tells the model nothing by itself; the refresh does. The button then goes
    // away in the open page.
    microphone.current = MicrophoneAuthorization::authorized;
    model->refreshPermissions();
    processPendingEvents();
    EXPECT_FALSE(shows(u"home.go_to_settings"_s));
}

// What the model and the history publish is shown around the focused button, which keeps the
// focus: Tab goes on from it.
TEST_F(HomeViewDesktopTest, ThePageChangesAroundTheFocusedButton)
{
    // The refusal lasts through the whole test, so "home.go_to_settings" has a reason to be there
    // even when accessibility is granted again.
    microphone.current = MicrophoneAuthorization::denied;
    save(u"Remind me to call the bank tomorrow"_s, 9, 20);
    showView();
    ASSERT_TRUE(activateAndWait(*view));
    for (const char16_t *name : {u"home.go_to_settings", u"home.shortcuts.change-settings"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        // A QPointer turns null when its widget is deleted. If an update replaced the button, the
        // check further down would find null instead of a dangling pointer.
        const QPointer<QAbstractButton> focused = button(QString::fromUtf16(name));
        focused->setFocus(Qt::TabFocusReason);
        // One step forward finds the neighbour in the Tab order and one step back returns to the
        // button. After the changes, Tab has to reach that same neighbour.
        QTest::keyClick(focused, Qt::Key_Tab);
        const QPointer<QWidget> next = QApplication::focusWidget();
        QTest::keyClick(next, Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), focused);

        // Three kinds of change arrive while the button has the focus: a new dictation, a new
        // shortcut, and a permission lost and regained. The permission is given back so that the
        // page ends with the same buttons and the neighbour can be compared.
        save(u"Thanks a lot for your help"_s, 9, 41);
        ASSERT_TRUE(model->updateShortcut(
            {quint16(40), ShortcutModifiers::command, u"K"_s}, ShortcutAction::translation, {}));
        accessibility.granted = false;
        model->refreshPermissions();
        processPendingEvents();
        accessibility.granted = true;
        model->refreshPermissions();
        processPendingEvents();

        ASSERT_TRUE(focused) << "the same button";
        EXPECT_EQ(QApplication::focusWidget(), focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
        // Takes back the shortcut added in this pass, so that the pass for the second button can
        // add the same one.
        ASSERT_TRUE(model->removeShortcut(ShortcutAction::translation, 1));
    }
}

TEST_F(HomeViewDesktopTest, ReadyInArabic)
{
    TemporaryResourceFolder resources;
    resources.writeTable(u"ar"_s,
        {{u"brand.slogan"_s, u"تحدث في أي مكان، واكتب في كل مكان"_s},
            {u"home.instruction.combined"_s,
                u"اضغط مطولًا على %@ أثناء التحدث، أو انقر عليه للبدء ومرة أخرى للإيقاف."_s},
            {u"permission.accessibility.detail"_s,
                u"يتيح لـ Quillo سماع اختصاره في أي تطبيق والكتابة في الحقل الذي تعمل فيه."_s},
            {u"permission.microphone.detail"_s, u"يتيح لـ Quillo سماعك أثناء الإملاء."_s},
            {u"shortcuts.dictation.detail"_s, u"اضغط مطولًا أو انقر على الاختصار وتحدث."_s},
            {u"shortcuts.translation.detail"_s, u"تحدث بأي لغة وأدرج الترجمة بلغتك المستهدفة."_s},
            {u"shortcuts.fn_timing"_s,
                u"يعمل Ctrl الأيمن وحده كاختصار: اضغط مطولًا للتحدث أو انقر للبدء والإيقاف."_s},
            {u"home.status.title"_s, u"جاهز للإملاء"_s},
            {u"permission.accessibility.title"_s, u"إمكانية الوصول"_s},
            {u"permission.microphone.title"_s, u"الميكروفون"_s},
            {u"home.shortcuts.title"_s, u"الاختصارات"_s},
            {u"home.shortcuts.change_settings"_s, u"تغيير الاختصارات"_s},
            {u"home.recent_history"_s, u"الإملاءات الأخيرة"_s}, {u"home.view_all"_s, u"عرض الكل"_s},
            {u"shortcuts.dictation.title"_s, u"الإملاء"_s},
            {u"shortcuts.translation.title"_s, u"الترجمة"_s},
            {u"shortcuts.key.right_ctrl"_s, u"Ctrl الأيمن"_s},
            {u"shortcuts.key.left_shift"_s, u"Shift الأيسر"_s}});
    // The tables must be in place before the language changes, and the folder object has to live
    // as long as texts are read from it.
    L10n::setResourceDirectory(resources.path());
    save(u"مرحبا بالعالم"_s, 8, 5);
    showView();
    model->setInterfaceLanguage(InterfaceLanguage::arabic);
    reopenView();
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    expectLooksLike(u"home-ready-arabic"_s);
}

} // namespace
