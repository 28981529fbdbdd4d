/*
 * Checks that what one account leaves in the main, settings or feedback window does not show to
 * the next. A single parameterized test runs the same course for each surface: Grace signs in, the
 * row's first function leaves something, her session ends from the menu or by a refused request,
 * Ada signs in and the row's second function looks at the surface again. All windows work on one
 * model, and pending events are processed between the steps so that the windows can follow it.
 * Helpers that assert end only themselves, so the test asks for fatal failures after the leaving
 * and the signing out.
 */
#include "MainWindowFixture.h"

#include "Fakes/FakeKeyEventTranslator.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "Settings/AccountDeletion/AccountDeletionSheet.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Settings/Feedback/FeedbackView.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/SettingsView.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"
#include "Views/PageBlocks/SearchFieldToRows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace Quillo {

// The account that signs in after Grace has signed out.
inline QuilloAccountSession adaSession()
{
    // The settings and feedback rows look for this email address to tell that a window shows Ada's
    // account.
    return {.token = u"token-ada"_s,
        .userID = u"user12345678901"_s,
        .email = u"ada@example.com"_s,
        .verified = true,
        .name = u"Ada Lovelace"_s,
        .initials = u"AL"_s};
}

// The main window and the settings and feedback windows over one model, as the program has them:
// Grace signs in, leaves something of hers on a surface and signs out; Ada signs in.
class AccountSwitchDesktopTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A skip in the base's SetUp returns from that function only, so this one has to stop by
        // itself. The coordinator then stays null, which TearDown allows for.
        if (IsSkipped())
            return;
        // Started, so that a request refused with 401 reaches the account.
        startSignedOut(*model);
        // The model, the privacy settings and the input devices are dereferenced here, so this has
        // to come after the base's SetUp.
        coordinator = std::make_unique<SettingsSupportCoordinator>(*model,
            SettingsSupportCoordinator::Services {
                .accessibility = accessibility,
                .privacySettings = *privacySettings,
                .keys = keys,
                .history = history,
                .preferences = preferences,
                .clock = clock,
                .inputDevices = *inputDevices,
            },
            SettingsSupportCoordinator::FeedbackForm {
                .draft = &feedback, .makeView = [this] { return new FeedbackView(feedback); }});
        processPendingEvents();
    }
    void TearDown() override
    {
        // The windows are closed first, then pending events are processed, and only then is the
        // coordinator destroyed. It works on the model and services of the base and so has to be
        // gone before the base's TearDown.
        if (coordinator)
            coordinator->close();
        processPendingEvents();
        coordinator.reset();
        MainWindowFixture::TearDown();
    }

    // Shows `section` in the active main window.
    void showSection(MainSection section)
    {
        navigation.setSelection(section);
        processPendingEvents();
        // Keyboard focus and typed keys need an active window.
        ASSERT_TRUE(activateAndWait(*view));
    }

    // Types `text` into the field `name` of the main window, which takes the focus.
    void typeInto(const QString &name, const QString &text)
    {
        auto *field = find<QLineEdit>(name);
        ASSERT_TRUE(field) << name.toStdString();
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(field, text);
        // Makes sure the keys arrived. Had the field stayed empty, finding it empty for Ada would
        // prove nothing.
        ASSERT_EQ(field->text(), text);
    }

    // Sign Out, chosen in the account menu; returns once the sign-in screen shows.
    void signOutFromTheMenu()
    {
        ASSERT_TRUE(openAccountMenu());
        // Looked up only now, with the account menu open.
        auto *signOut = find<QAbstractButton>(u"sidebar.account.signOut"_s);
        ASSERT_TRUE(signOut && signOut->isEnabled());
        QTest::mouseClick(signOut, Qt::LeftButton, {}, signOut->rect().center());
        // Waits for the status to change, because the click need not have ended the session by the
        // time it returns.
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->accountSession().status() == QuilloAccountStatus::signedOut; }));
        processPendingEvents();
    }

    // A request refused with 401: the account is signed out where it is.
    void signOutByTheServer()
    {
        // Emits the store's signal directly, so no request is sent. The status is checked before
        // any events are processed: the account has to react within the emit, and it becomes
        // expired, not signed out.
        Q_EMIT vocabularyStore->unauthorized();
        ASSERT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
        processPendingEvents();
    }

    void signInAsAda()
    {
        // Gives the model the session without going through the sign-in screen; the windows catch
        // up while the events are processed.
        model->applyAccountSession(adaSession(), QuilloAccountStatus::signedIn, false);
        processPendingEvents();
    }

    // The page shown.
    QWidget *shownPage() const
    {
        for (const char16_t *name : {u"page.home", u"writing-style.page", u"translation.page",
                 u"vocabulary.page", u"page.history"}) {
            // More than one widget can carry the name, for example when a page has been replaced,
            // so visibility decides. With no page visible the result is null.
            for (QWidget *page : view->findChildren<QWidget *>(QString::fromUtf16(name))) {
                if (page->isVisible())
                    return page;
            }
        }
        return nullptr;
    }

    // The scroll area of the page shown.
    QScrollArea *pageScroll() const
    {
        QWidget *page = shownPage();
        if (!page)
            return nullptr;
        // A page may be a scroll area itself or hold one; in the second case the first one found
        // is taken.
        if (auto *self = qobject_cast<QScrollArea *>(page))
            return self;
        return page->findChild<QScrollArea *>();
    }

    FakeKeyEventTranslator keys;
    // The draft belongs to the test and each view is made new over it, so typed text can outlast
    // the view it was typed into. Submitting ends at once with an error and sends nothing.
    FeedbackPresentation feedback {std::make_shared<InMemoryPasteboard>(),
        [](QString, QList<FeedbackUpload>) -> QCoro::Task<FeedbackPresentation::SubmissionResult> {
            co_return FeedbackSubmissionError::unavailable;
        }};
    // Declared after the key translator and the draft it refers to, so it would also be destroyed
    // before them.
    std::unique_ptr<SettingsSupportCoordinator> coordinator;
};

// Declared ahead because each needs the other: the rows take the fixture as an argument, and the
// fixture has the row type as its parameter.
class EveryAccountSurfaceDesktopTest;

struct AccountSwitchCase
{
    // Becomes the end of the test's name, so it has to be unique among the rows and made of
    // letters, digits and underscores.
    const char *label;
    // Shows the surface to Grace and leaves something of hers on it.
    std::function<void(EveryAccountSurfaceDesktopTest &)> leave;
    // How Grace's session ends.
    bool signedOutByTheServer = false;
    // With Ada signed in: the surface as it shows to someone who has never used it.
    std::function<void(EveryAccountSurfaceDesktopTest &)> expectFresh;
};

// The functions in the rows are not members and cannot reach protected names, so the using
// declarations make public what they need.
class EveryAccountSurfaceDesktopTest
    : public AccountSwitchDesktopTest
    , public ::testing::WithParamInterface<AccountSwitchCase>
{
public:
    using AccountSwitchDesktopTest::coordinator;
    using AccountSwitchDesktopTest::find;
    using AccountSwitchDesktopTest::model;
    using AccountSwitchDesktopTest::openNewWritingStyleEditor;
    using AccountSwitchDesktopTest::openTranslationLanguagePicker;
    using AccountSwitchDesktopTest::pageScroll;
    using AccountSwitchDesktopTest::shownPage;
    using AccountSwitchDesktopTest::showSection;
    using AccountSwitchDesktopTest::typeInto;
    using AccountSwitchDesktopTest::view;
};

} // namespace Quillo

namespace {

// Scrolls the page shown to its end; it must have somewhere to scroll to.
void scrollToTheEnd(EveryAccountSurfaceDesktopTest &test)
{
    // The smallest window leaves the least room for the content. The scroll range follows the new
    // size only after events have been processed.
    test.view->resize(test.view->minimumSize());
    processPendingEvents();
    QScrollArea *scroll = test.pageScroll();
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // On a page that fits its window the end and the top are both 0, and the later check for the
    // top would pass without having tested anything.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
}

void expectScrolledToTheTop(EveryAccountSurfaceDesktopTest &test)
{
    QScrollArea *scroll = test.pageScroll();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

void expectEmptyField(EveryAccountSurfaceDesktopTest &test, const QString &name)
{
    auto *field = test.find<QLineEdit>(name);
    ASSERT_TRUE(field) << name.toStdString();
    EXPECT_EQ(field->text(), QString()) << name.toStdString();
}

// What Grace leaves is gone for Ada, and the page Ada sees is one made for her: each row puts
// Grace's state on one page or window, signs her out, signs Ada in and looks at the surface again.
TEST_P(EveryAccountSurfaceDesktopTest, NothingOfOneAccountShowsToTheNext)
{
    const AccountSwitchCase &c = GetParam();
    signIn();
    c.leave(*this);
    // An assertion that fails inside the row's function returns from that function only; without
    // this the test would go on with half a setup.
    if (HasFatalFailure())
        return;
    // Becomes null when the widget is destroyed, which tells a deleted page from one that is
    // merely hidden.
    const QPointer<QWidget> gracesPage = shownPage();
    ASSERT_TRUE(gracesPage);

    // Where the main window's keyboard focus was, in the page or the sidebar.
    const bool mainWindowHadFocus = view->isAncestorOf(view->focusWidget());

    if (c.signedOutByTheServer)
        signOutByTheServer();
    else
        signOutFromTheMenu();
    if (HasFatalFailure())
        return;
    QWidget *signInScreen = find(u"authentication.required"_s);
    EXPECT_TRUE(signInScreen->isVisible());
    // The menu that Sign Out was chosen from must not stay open over the sign-in screen.
    EXPECT_FALSE(view->isAccountMenuPresented());
    // The first way to sign in takes the focus the page or sidebar had, and takes a sign-in.
    if (mainWindowHadFocus) {
        QWidget *focused = view->focusWidget();
        ASSERT_TRUE(focused);
        EXPECT_TRUE(signInScreen->isAncestorOf(focused)) << focused->metaObject()->className();
        EXPECT_EQ(focused, firstTabStopIn(*signInScreen));
        // Asked by class name, through Qt's meta-object.
        EXPECT_TRUE(focused->inherits("Quillo::AuthenticationMethodButton"));
    }
    // The old session must not leave the account in a state that refuses the next sign-in.
    EXPECT_TRUE(model->accountSession().canChange());
    // Objects handed to deleteLater go only when events are processed, so this has to come before
    // the look at the pointer.
    processPendingEvents();
    EXPECT_FALSE(gracesPage) << "Grace's page is gone with her account";

    signInAsAda();
    ASSERT_TRUE(find(u"sidebar"_s)->isVisible());
    c.expectFresh(*this);
}

// Each row gives its label, what Grace leaves, whether a refused request ends her session, and
// what Ada must find. Only the account deletion row ends by a refused request; the others use the
// menu.
INSTANTIATE_TEST_SUITE_P(Surfaces, EveryAccountSurfaceDesktopTest,
    ::testing::Values(AccountSwitchCase {"home",
                          [](EveryAccountSurfaceDesktopTest &test) {
                              test.showSection(MainSection::home);
                              scrollToTheEnd(test);
                          },
                          false,
                          [](EveryAccountSurfaceDesktopTest &test) {
                              EXPECT_TRUE(test.find(u"page.home"_s)->isVisible());
                              expectScrolledToTheTop(test);
                          }},
        AccountSwitchCase {"writing_style",
            [](EveryAccountSurfaceDesktopTest &test) {
                WritingStyleEditor *editor = test.openNewWritingStyleEditor();
                ASSERT_TRUE(editor);
                // The name is typed but not saved, so it exists only in the open editor.
                test.typeInto(u"writing-style.editor.name"_s, u"Divorce letters"_s);
            },
            false,
            [](EveryAccountSurfaceDesktopTest &test) {
                auto *page = test.find<WritingStyleView>(u"writing-style.page"_s);
                ASSERT_TRUE(page && page->isVisible());
                EXPECT_EQ(page->editor(), nullptr);
                // The page's own pointer is not enough: an editor left in the window without the
                // page knowing of it would show up in this search.
                EXPECT_EQ(test.find(u"writing-style.editor.name"_s), nullptr);
            }},
        AccountSwitchCase {"translation",
            [](EveryAccountSurfaceDesktopTest &test) {
                TranslationLanguagePicker *picker = test.openTranslationLanguagePicker();
                ASSERT_TRUE(picker && picker->isVisible());
            },
            false,
            [](EveryAccountSurfaceDesktopTest &test) {
                auto *page = test.find<TranslationView>(u"translation.page"_s);
                ASSERT_TRUE(page && page->isVisible());
                // A page may keep a picker that is hidden; only a visible one is a fault.
                EXPECT_FALSE(page->languagePicker() && page->languagePicker()->isVisible());
                // A picker that is a window of its own need not be reachable from Ada's page, so
                // the top-level windows are searched as well.
                for (QWidget *window : QApplication::topLevelWidgets()) {
                    EXPECT_FALSE(
                        qobject_cast<TranslationLanguagePicker *>(window) && window->isVisible());
                }
            }},
        AccountSwitchCase {"vocabulary",
            [](EveryAccountSurfaceDesktopTest &test) {
                test.showSection(MainSection::vocabulary);
                // Typed into the field but not added to the vocabulary, so it is state of the page
                // alone.
                test.typeInto(u"vocabulary.add.field"_s, u"Alimony"_s);
            },
            false,
            [](EveryAccountSurfaceDesktopTest &test) {
                EXPECT_TRUE(test.find(u"vocabulary.page"_s)->isVisible());
                expectEmptyField(test, u"vocabulary.add.field"_s);
            }},
        AccountSwitchCase {"history",
            [](EveryAccountSurfaceDesktopTest &test) {
                test.showSection(MainSection::history);
                test.typeInto(u"history.search"_s, u"divorce lawyer"_s);
                processPendingEvents();
            },
            false,
            [](EveryAccountSurfaceDesktopTest &test) {
                EXPECT_TRUE(test.find(u"page.history"_s)->isVisible());
                expectEmptyField(test, u"history.search"_s);
                // The list is not filtered: both records show.
                int shownRows = 0;
                // An empty search field does not prove that the filter is gone, so the visible
                // rows are counted too.
                for (QWidget *row : test.find(u"page.history"_s)->findChildren<QWidget *>()) {
                    if (row->objectName() == u"history.record"_s && row->isVisible())
                        ++shownRows;
                }
                EXPECT_EQ(shownRows, 2);
            }},
        // The deletion Grace opened is hers: it ends with her session, also when a request
        // refused with 401 ends it, and Ada can sign in.
        AccountSwitchCase {"account_deletion",
            [](EveryAccountSurfaceDesktopTest &test) {
                test.coordinator->showSettings(SettingsDestination::account);
                processPendingEvents();
                // Started on the model and not by a button; the sheet appears in the settings
                // window once events have been processed.
                test.model->beginAccountDeletion();
                processPendingEvents();
                auto *settings
                    = test.coordinator->settingsWindow().window()->findChild<SettingsView *>();
                ASSERT_TRUE(settings && settings->deletionSheet());
                ASSERT_TRUE(settings->deletionSheet()->isVisible());
            },
            true,
            [](EveryAccountSurfaceDesktopTest &test) {
                // The model is checked first: with a deletion still under way, the sheet could
                // come up again for Ada.
                EXPECT_EQ(
                    test.model->accountDeletion().state(), QuilloAccountDeletionState::idle());
                // No destination is given, so the window is opened without asking for the account
                // section Grace was on.
                test.coordinator->showSettings(std::nullopt);
                processPendingEvents();
                auto *settings
                    = test.coordinator->settingsWindow().window()->findChild<SettingsView *>();
                ASSERT_TRUE(settings && settings->isVisible());
                EXPECT_EQ(settings->deletionSheet(), nullptr);
                auto *summary = settings->findChild<QWidget *>(u"settings.account.summary"_s);
                ASSERT_TRUE(summary);
                // The texts of all labels are gathered, so the check does not depend on which
                // label holds the address, and a failure prints what was shown.
                QStringList shown;
                for (const QLabel *label : summary->findChildren<QLabel *>())
                    shown.append(label->text());
                EXPECT_TRUE(shown.contains(u"ada@example.com"_s))
                    << shown.join(u" | "_s).toStdString();
            }},
        AccountSwitchCase {"feedback",
            [](EveryAccountSurfaceDesktopTest &test) {
                test.coordinator->showFeedback();
                processPendingEvents();
                QWidget *window = test.coordinator->feedbackWindow().window();
                ASSERT_TRUE(window && window->isVisible());
                auto *editor = window->findChild<QPlainTextEdit *>(u"feedback.editor"_s);
                ASSERT_TRUE(editor);
                QTest::keyClicks(editor, u"My divorce lawyer's number vanished"_s);
                // The typed text must be in the editor, or the check for an empty one would say
                // nothing.
                ASSERT_FALSE(editor->toPlainText().isEmpty());
            },
            false,
            [](EveryAccountSurfaceDesktopTest &test) {
                test.coordinator->showFeedback();
                processPendingEvents();
                QWidget *window = test.coordinator->feedbackWindow().window();
                ASSERT_TRUE(window && window->isVisible());
                // The draft is one object through the whole test, so an empty editor means that
                // the draft was cleared, not just that the view is new.
                EXPECT_EQ(window->findChild<QPlainTextEdit *>(u"feedback.editor"_s)->toPlainText(),
                    QString());
                EXPECT_TRUE(window->findChild<QLabel *>(u"feedback.account"_s)
                                ->text()
                                .contains(u"ada@example.com"_s));
            }}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
