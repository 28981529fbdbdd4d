/*
 * Runs the whole main window the way a user meets it: the sign-in screen, the sidebar with its
 * pages, and the account menu, in several interface languages. makeView() builds the window on the
 * fixture's model, navigation, history and vocabulary, while signIn() changes the session the
 * window follows, before or after it is made. The menu's fading runs on the fixture's clock, so
 * the tests advance that clock instead of waiting. Looks are compared with reference pictures, and
 * one parameterised test checks that a page keeps its input through a language change.
 */
#include "MainWindow/MainView.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/EnglishTexts.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeContacts.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/FakeVocabularyClient.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/ShownTexts.h"
#include "Fakes/WindowActivation.h"
#include "History/HistoryStore.h"
#include "Localization/L10n.h"
#include "MainWindow/AccountInitialsAvatar.h"
#include "MainWindow/AccountMenu.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Views/PageBlocks/RoundedPanel.h"
#include "Vocabulary/PersonalVocabularyStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace Quillo {

// What a window works on belongs to the fixture, and the window itself to the test. The window is
// therefore destroyed first, and a test can make two windows on the same state.
class MainViewDesktopTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        // Skips before the base fixture and the model are set up, since widgets cannot be made
        // without a QApplication.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        model = makeModel();
    }

    std::unique_ptr<MainView> makeView()
    {
        // The window gets the fixture's clock, so advancing that clock is what carries the account
        // menu through its opening and closing.
        auto view = std::make_unique<MainView>(*model, pageHistory,
            PersonalVocabularyView::Services {
                pageVocabulary, std::make_shared<FakeContacts>(), *privacySettings, clock},
            navigation, website, QUrl(u"https://quillo.test"_s), clock);
        view->resize(1080, 700);
        view->show();
        // Focus checks need an active window. This is an EXPECT because the ASSERT macros return
        // without a value, which does not compile in a function that has to return the view.
        EXPECT_TRUE(activateAndWait(*view));
        processPendingEvents();
        return view;
    }

    // The user id and the initials stay the same whatever name is given, so a different name
    // stands for the same account.
    void signIn(const QString &name = u"Ada Lovelace"_s)
    {
        model->applyAccountSession(QuilloAccountSession {.token = u"token"_s,
                                       .userID = u"user12345678901"_s,
                                       .email = u"ada@example.com"_s,
                                       .verified = true,
                                       .name = name,
                                       .initials = u"AL"_s},
            QuilloAccountStatus::signedIn, false);
        processPendingEvents();
    }

    // A widget under a hidden parent counts as not shown. A page that still exists behind the
    // sign-in screen is therefore reported the same way as one that was never made.
    static bool shows(const MainView &view, const char16_t *name)
    {
        const auto *widget = view.findChild<QWidget *>(QString::fromUtf16(name));
        return widget && widget->isVisible();
    }

    // The view's picture against its reference in MainWindow/Screenshots.
    static void expectLooksLike(QWidget &view, const QString &name)
    {
        // Lets outstanding layout and repaint work finish, so the picture shows the current state.
        processPendingEvents();
        EXPECT_TRUE(
            matchesReferenceScreenshot(view.grab().toImage(), u"MainWindow/Screenshots"_s, name));
    }

    // Holds the selected section outside the window, so a test can change it while the sign-in
    // screen covers the pages.
    MainNavigationModel navigation;
    // The vocabulary the page shows: nobody is signed in to it, so it stays empty.
    PersonalVocabularyStore pageVocabulary {
        std::make_shared<FakeVocabularyClient>(), PersonalVocabularyCache(), u"test"_s};
    // The history the pages show: a local one in memory.
    HistoryStore pageHistory {[] {
                                  // The options need a statement to fill them in, so a lambda
                                  // called on the spot builds them for the member's initializer.
                                  HistoryStore::Options options;
                                  options.process.insert(
                                      u"XCTestConfigurationFilePath"_s, QString());
                                  return options;
                              }(),
        HistoryStore::Collaborators {}};
    FakeURLOpener website;
    std::unique_ptr<AppModel> model;
};

} // namespace Quillo

namespace {

TEST_F(MainViewDesktopTest, RootShowsTheSignInScreenUntilSignedInAndKeepsTheSelectedPage)
{
    // The window is made before anyone signs in, so the change to the sidebar and the pages
    // happens in an open window.
    const auto view = makeView();
    EXPECT_TRUE(shows(*view, u"authentication.required"));
    EXPECT_FALSE(shows(*view, u"sidebar"));
    // Behind the sign-in screen no page is made.
    EXPECT_EQ(view->findChild<QWidget *>(u"page.home"_s), nullptr);

    signIn();
    EXPECT_TRUE(shows(*view, u"sidebar"));
    EXPECT_TRUE(shows(*view, u"page.home"));
    view->findChild<QAbstractButton *>(u"sidebar.history"_s)->click();
    processPendingEvents();
    EXPECT_EQ(navigation.selection(), MainSection::history);
    EXPECT_TRUE(shows(*view, u"page.history"));

    // The session ends while the history page is selected. The selection is not touched, so
    // signing in again has to lead back to that page.
    model->applyAccountSession(std::nullopt, QuilloAccountStatus::expired, true);
    processPendingEvents();
    EXPECT_TRUE(shows(*view, u"authentication.required"));
    signIn();
    EXPECT_TRUE(shows(*view, u"page.history"));

    // A section chosen while the sign-in screen covers the pages is the one signing in shows.
    model->applyAccountSession(std::nullopt, QuilloAccountStatus::expired, true);
    processPendingEvents();
    navigation.setSelection(MainSection::home);
    processPendingEvents();
    signIn();
    EXPECT_TRUE(shows(*view, u"page.home"));
    // History was the page on show before the session ended, so this tells the new choice apart
    // from the old one.
    EXPECT_FALSE(shows(*view, u"page.history"));
}

TEST_F(MainViewDesktopTest, AccountMenuClosesOnEscapeAClickOutsideOrASignOutElsewhere)
{
    signIn();
    const auto view = makeView();
    auto *row = view->findChild<QAbstractButton *>(u"sidebar.account"_s);
    ASSERT_TRUE(row);
    // Looked up on each call, because the layer is deleted after closing and made again on
    // opening. The result is null while there is none.
    const auto layer
        = [&] { return view->findChild<AccountMenu *>(u"sidebar.account.menu.layer"_s); };
    // Sends a press without a release, so the menu has to react to the press itself. `at` is in
    // the widget's own coordinates.
    const auto press = [](QWidget *widget, QPointF at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        processPendingEvents();
    };

    row->click();
    ASSERT_TRUE(view->isAccountMenuPresented());
    EXPECT_TRUE(shows(*view, u"sidebar.account.menu"));
    // A click on the panel where no row is leaves it open.
    press(view->findChild<QWidget *>(u"sidebar.account.menu.user"_s), QPointF(20, 20));
    EXPECT_TRUE(view->isAccountMenuPresented());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to a row inside the menu and not to the window, so Escape has to work from
    // where the focus may be while the menu is open.
    QApplication::sendEvent(view->findChild<QWidget *>(u"sidebar.account.preferences"_s), &escape);
    processPendingEvents();
    EXPECT_FALSE(view->isAccountMenuPresented());
    // The focus returns to the row that opened the menu, so keyboard use goes on from there.
    EXPECT_TRUE(row->hasFocus());
    // It fades out, letting clicks through to the window, and is then gone.
    ASSERT_TRUE(layer());
    EXPECT_TRUE(layer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The layer stays until the clock has passed the closing time; the events after it then let it
    // go.
    clock.advance(AccountMenuTransition::closeDuration);
    processPendingEvents();
    EXPECT_FALSE(layer());

    row->click();
    // A point near the layer's upper right corner, away from the panel. The layer receives the
    // press itself, which is how a click outside is noticed.
    press(layer(), QPointF(layer()->width() - 20, 20));
    EXPECT_FALSE(view->isAccountMenuPresented());
    EXPECT_TRUE(row->hasFocus());

    int settingsOpened = 0;
    // Preferences must ask for the settings without naming a destination. The counter shows how
    // many times it did.
    navigation.openSettings = [&](std::optional<SettingsDestination> destination) {
        EXPECT_FALSE(destination);
        ++settingsOpened;
    };
    row->click();
    EXPECT_EQ(layer()->look(), AccountMenuTransition::lookAt(0))
        << "made anew, it starts transparent";
    view->findChild<QAbstractButton *>(u"sidebar.account.preferences"_s)->click();
    processPendingEvents();
    EXPECT_FALSE(view->isAccountMenuPresented());
    // The settings are requested with the click, not when the fade ends: the clock has not moved
    // since.
    EXPECT_EQ(settingsOpened, 1) << "while the menu fades out";
    // The row can still be found, as the fading layer exists until the clock moves on. The count
    // must stay at one.
    view->findChild<QAbstractButton *>(u"sidebar.account.preferences"_s)->click();
    EXPECT_EQ(settingsOpened, 1) << "a fading menu chooses nothing";

    row->click();
    // Lets the menu open fully, so that the sign-out below meets it at full strength and not at
    // the start of its fade.
    clock.advance(AccountMenuTransition::toggleDuration);
    EXPECT_EQ(layer()->look(), AccountMenuTransition::lookAt(1));
    model->applyAccountSession(std::nullopt, QuilloAccountStatus::expired, false);
    processPendingEvents();
    EXPECT_FALSE(view->isAccountMenuPresented());
    // The clock is not advanced here, unlike after Escape: losing the session removes the menu
    // without a fade.
    EXPECT_FALSE(layer()) << "gone at once";
}

TEST_F(MainViewDesktopTest, SignInScreenLooksRightLeftToRightAndRightToLeft)
{
    const auto view = makeView();
    expectLooksLike(*view, u"sign-in"_s);

    TemporaryResourceFolder resources;
    resources.writeTable(u"en"_s, {{u"account.welcome.title"_s, u"Welcome to Quillo"_s}});
    resources.writeTable(u"ar"_s,
        {{u"account.welcome.title"_s, u"مرحبًا بك في Quillo"_s},
            {u"account.welcome.detail"_s,
                u"سجّل الدخول لتُملي في أي تطبيق وتحتفظ بسجلك ومفرداتك الشخصية."_s},
            {u"account.method.google"_s, u"المتابعة باستخدام Google"_s},
            {u"account.method.apple"_s, u"المتابعة باستخدام Apple"_s},
            {u"account.method.email"_s, u"المتابعة بالبريد الإلكتروني"_s},
            {u"account.browser.privacy"_s,
                u"يفتح Quillo تسجيل الدخول في متصفحك. لا تمر كلمة مرورك عبر Quillo."_s},
            {u"legal.terms"_s, u"الشروط"_s}, {u"legal.privacy"_s, u"الخصوصية"_s}});
    L10n::setResourceDirectory(resources.path());
    // The open window is kept, so the second picture also shows that the sign-in screen is
    // translated and mirrored in place.
    model->setInterfaceLanguage(InterfaceLanguage::arabic);
    processPendingEvents();
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    expectLooksLike(*view, u"sign-in-arabic"_s);
}

TEST_F(MainViewDesktopTest, TheSignInCardsShadowFollowsTheCardWhenTheRestoreEnds)
{
    // Set before the window is made, so the card is first laid out for the restoring state and has
    // to change its size or place afterwards.
    model->applyAccountSession(std::nullopt, QuilloAccountStatus::restoring, false);
    const auto view = makeView();
    // Limited to direct children, so that a panel nested deeper in the screen is not taken for the
    // card.
    const auto *card = view->findChild<QWidget *>(u"authentication.required"_s)
                           ->findChild<RoundedPanel *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(card);
    // A copy, since the card's geometry is about to change.
    const QRect restoring = card->geometry();

    model->applyAccountSession(std::nullopt, QuilloAccountStatus::signedOut, false);
    processPendingEvents();
    // If the card had stayed where it was, its shadow would have had nothing to follow and the
    // comparison below would pass without proving anything.
    ASSERT_NE(card->geometry(), restoring);
    // On the screen as painted since, and as a view made for the new state paints.
    const QImage shown
        = view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // Made after the screen was read, because a second window could cover the first.
    const auto fresh = makeView();
    EXPECT_EQ(shown, fresh->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(MainViewDesktopTest, TheAccountRowTurnsRoundWithTheInterfaceLanguage)
{
    signIn();
    const auto view = makeView();
    const auto *row = view->findChild<QWidget *>(u"sidebar.account"_s);
    const auto *avatar = row->findChild<AccountInitialsAvatar *>();
    EXPECT_EQ(avatar->geometry().left(), 10);

    model->setInterfaceLanguage(InterfaceLanguage::arabic);
    processPendingEvents();
    EXPECT_EQ(row->layoutDirection(), Qt::RightToLeft);
    // The same 10 px, measured from the other edge. QRect::right() is the last column inside the
    // rectangle, hence the extra 1: in a row 200 px wide the avatar ends at column 189, leaving
    // columns 190 to 199 free.
    EXPECT_EQ(avatar->geometry().right(), row->width() - 1 - 10);
}

TEST_F(MainViewDesktopTest, MainWindowLooksRight)
{
    signIn();
    const auto view = makeView();
    expectLooksLike(*view, u"main-window"_s);
    // The window without the menu, to compare with the moment the menu begins to open.
    const QImage closed = view->grab().toImage();
    view->findChild<QAbstractButton *>(u"sidebar.account"_s)->click();
    // The menu's avatar: not there yet as the menu begins to open, in full once it has.
    const auto *avatar = view->findChild<QWidget *>(u"sidebar.account.menu.user"_s)
                             ->findChild<AccountInitialsAvatar *>();
    // Translated into the window's coordinates, because the colour is read from a picture of the
    // whole window. The two match pixel for pixel at a display scale of 1.
    const QPoint avatarCentre = avatar->mapTo(view.get(), avatar->rect().center());
    const auto colourAtAvatar = [&] {
        processPendingEvents();
        return view->grab().toImage().pixelColor(avatarCentre);
    };
    // The clock has not moved since the click, so the menu is still fully transparent and the
    // pixel must be what it was before.
    EXPECT_EQ(colourAtAvatar(), closed.pixelColor(avatarCentre));
    clock.advance(AccountMenuTransition::toggleDuration);
    // Asks for a clearly blue pixel and not for an exact shade: blue has to exceed red by more
    // than 100 of 255.
    EXPECT_GT(colourAtAvatar().blue() - colourAtAvatar().red(), 100);
    expectLooksLike(*view, u"account-menu"_s);
}

TEST_F(MainViewDesktopTest, TheOpenAccountMenuFollowsAChangeOfNameOrEmail)
{
    signIn();
    const auto view = makeView();
    view->findChild<QAbstractButton *>(u"sidebar.account"_s)->click();
    clock.advance(AccountMenuTransition::toggleDuration);
    processPendingEvents();
    // Kept to be compared with the layer found after the change: the same pointer means the menu
    // was updated and not made again.
    const auto *menu = view->findChild<AccountMenu *>(u"sidebar.account.menu.layer"_s);
    ASSERT_NE(menu, nullptr);
    auto *header = menu->findChild<QWidget *>(u"sidebar.account.menu.user"_s);
    const QImage before = header->grab().toImage();

    // The user id is the one signIn() uses, so this is the same account with new details and not a
    // change of user.
    model->applyAccountSession(QuilloAccountSession {.token = u"token"_s,
                                   .userID = u"user12345678901"_s,
                                   .email = u"grace@example.com"_s,
                                   .verified = true,
                                   .name = u"Grace Hopper"_s,
                                   .initials = u"GH"_s},
        QuilloAccountStatus::signedIn, false);
    processPendingEvents();
    EXPECT_EQ(view->findChild<AccountMenu *>(u"sidebar.account.menu.layer"_s), menu)
        << "the menu stays open";
    EXPECT_EQ(header->accessibleName(),
        L10n::format(u"account.menu.accessibility", {u"Grace Hopper"_s, u"grace@example.com"_s}));
    // The accessible name could be right while the old texts were still painted, so the picture is
    // compared as well.
    EXPECT_NE(header->grab().toImage(), before) << "the texts are drawn anew";
}

TEST_F(MainViewDesktopTest, MainWindowLooksRightRightToLeft)
{
    signIn();
    // The texts left untranslated (the vocabulary page's, among them) are the program's English
    // ones: they too sit on the leading side.
    TemporaryResourceFolder resources;
    // The folder has to exist first, because QFile::copy does not create missing directories.
    resources.makeLocaleFolder(u"en"_s);
    // The program's own English table, found relative to the directory of the test program.
    // Without it the untranslated texts would have nothing to fall back on in this folder.
    ASSERT_TRUE(QFile::copy(
        QCoreApplication::applicationDirPath() + u"/../share/quillo/en.lproj/Localizable.strings"_s,
        resources.path() + u"/en.lproj/Localizable.strings"_s));
    resources.writeTable(u"ar"_s,
        {{u"navigation.home"_s, u"الرئيسية"_s}, {u"writing_style.title"_s, u"أنماط الكتابة"_s},
            {u"translation.page.title"_s, u"الترجمة"_s}, {u"navigation.history"_s, u"السجل"_s},
            {u"brand.slogan"_s, u"تحدّث في أي مكان، واكتب في كل مكان"_s}});
    L10n::setResourceDirectory(resources.path());
    // Language and section are set before the window is made, so this checks a window built from
    // right to left, not one turned round while open.
    model->setInterfaceLanguage(InterfaceLanguage::arabic);
    navigation.setSelection(MainSection::vocabulary);
    const auto view = makeView();
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    expectLooksLike(*view, u"main-window-arabic"_s);
}

TEST_F(MainViewDesktopTest, AccountMenuLooksRightInArabic)
{
    signIn();
    model->setInterfaceLanguage(InterfaceLanguage::arabic);
    navigation.setSelection(MainSection::vocabulary);
    const auto view = makeView();
    view->findChild<QAbstractButton *>(u"sidebar.account"_s)->click();
    // The menu has to be fully open, or the picture would catch it partly transparent.
    clock.advance(AccountMenuTransition::toggleDuration);
    expectLooksLike(*view, u"account-menu-arabic"_s);
}

// Each command of the account menu shows its whole title, in every interface language: a row
// draws its title after an inset and the symbol's column (36 px) and before an inset (8 px).
TEST_F(MainViewDesktopTest, TheAccountMenuShowsEveryTitleWholeInEveryLanguage)
{
    signIn();
    const auto view = makeView();
    // The row outlives the language changes and is fetched once, while the panel is looked up
    // again in each pass because the menu is opened anew.
    auto *accountRow = view->findChild<QAbstractButton *>(u"sidebar.account"_s);
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        SCOPED_TRACE(rawValue(language).toStdString());
        model->setInterfaceLanguage(language);
        accountRow->click();
        clock.advance(AccountMenuTransition::toggleDuration);
        processPendingEvents();
        const auto *panel = view->findChild<QWidget *>(u"sidebar.account.menu"_s);
        ASSERT_TRUE(panel);
        for (const SidebarAccountMenuItem item : allCases<SidebarAccountMenuItem>()) {
            const auto *row = panel->findChild<QAbstractButton *>(accessibilityIdentifier(item));
            ASSERT_TRUE(row);
            const qreal title = QFontMetricsF(row->font()).horizontalAdvance(row->text());
            // A row 220 px wide, for example, leaves 220 - 36 - 8 = 176 px for the title. The
            // width is measured in the row's own font, since scripts differ in how much room they
            // take.
            EXPECT_LE(title, row->width() - 36 - 8) << row->text().toStdString();
            // A row wide enough for its title is of no use if the panel cuts it off, so its right
            // end must lie inside the panel.
            EXPECT_TRUE(panel->rect().contains(row->mapTo(panel, row->rect().topRight())));
        }
        // Wider than in English, for its longest French title, "Envoyer un commentaire".
        if (language == InterfaceLanguage::french)
            expectLooksLike(*view, u"account-menu-french"_s);
        // The same row opens and closes the menu, so leaving it open would make the click of the
        // next pass close it.
        accountRow->click();
        clock.advance(AccountMenuTransition::toggleDuration);
        processPendingEvents();
    }
}

TEST_F(MainViewDesktopTest, EveryPageReadsInTheTranslatedLanguages)
{
    signIn();
    const auto view = makeView();
    for (const InterfaceLanguage language : checkedTranslations) {
        SCOPED_TRACE(englishName(language).toStdString());
        model->setInterfaceLanguage(language);
        // Made after the language is set, because it is given the locale identifier of the
        // language now in use.
        const EnglishTexts english(L10n::localeIdentifier());
        for (const MainSection section : allCases<MainSection>()) {
            navigation.setSelection(section);
            processPendingEvents();
            EXPECT_TRUE(showsNoEnglishText(*view, english)) << rawValue(section).toStdString();
        }
        // The loop ends on the last section, so the home page has to be selected again for its
        // picture. The picture's name ends in the language's English name in lower case.
        navigation.setSelection(MainSection::home);
        expectLooksLike(*view, u"main-window-home-"_s + englishName(language).toLower());

        view->findChild<QAbstractButton *>(u"sidebar.account"_s)->click();
        clock.advance(AccountMenuTransition::toggleDuration);
        processPendingEvents();
        // Looks through the whole window again, now with the menu open over the page.
        EXPECT_TRUE(showsNoEnglishText(*view, english)) << "account menu";
        // Closes the menu, so that the pages of the next language are read without it.
        view->findChild<QAbstractButton *>(u"sidebar.account"_s)->click();
        clock.advance(AccountMenuTransition::toggleDuration);
    }
}

} // namespace

namespace {

// The names are object names. The opener may be null, for a page whose field is there without a
// click.
struct KeptInputCase
{
    MainSection section;
    // The page's name.
    const char16_t *page;
    // What is clicked first, when anything is.
    const char16_t *opener;
    // The field typed into.
    const char16_t *field;
};

// Adds a parameter to the fixture, so each page listed below runs as a test of its own with a
// fresh model and navigation.
class MainViewLanguageDesktopTest
    : public MainViewDesktopTest
    , public ::testing::WithParamInterface<KeptInputCase>
{ };

// A change of the interface language translates the page where it is: the same page, with what
// was typed, the open sheet, the focus and the scroll position, shows its title in the new
// language.
TEST_P(MainViewLanguageDesktopTest, ALanguageChangeKeepsWhatThePageHolds)
{
    const KeptInputCase &c = GetParam();
    signIn();
    navigation.setSelection(c.section);
    const auto view = makeView();
    // Lower than the usual 700 px, which leaves the pages less room and makes scrolling more
    // likely.
    view->resize(1080, 620);
    processPendingEvents();
    // Pages and fields are held in QPointers, so a language change that builds them anew is
    // noticed as null.
    const QPointer<QWidget> page = view->findChild<QWidget *>(QString::fromUtf16(c.page));
    ASSERT_TRUE(page);
    if (c.opener) {
        auto *opener = page->findChild<QAbstractButton *>(QString::fromUtf16(c.opener));
        // A real mouse click at the button's centre, which fails to open the sheet if the button
        // is not able to receive it.
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
        processPendingEvents();
    }
    // Searched from the page, so the field of an open sheet is found as long as the sheet is a
    // descendant of the page.
    const QPointer<QLineEdit> field = page->findChild<QLineEdit *>(QString::fromUtf16(c.field));
    ASSERT_TRUE(field);
    ASSERT_TRUE(activateAndWait(*field));
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(field, u"Half typ"_s);
    // findChild does not consider the object it is called on, so a page that is itself a scroll
    // area is checked separately and then preferred.
    auto *scrolled = page->findChild<QScrollArea *>();
    if (auto *self = qobject_cast<QScrollArea *>(page.data()))
        scrolled = self;
    // The far end differs most from the top, where a page that lost its position would start
    // again.
    if (scrolled)
        scrolled->verticalScrollBar()->setValue(scrolled->verticalScrollBar()->maximum());
    const int scrollPosition = scrolled ? scrolled->verticalScrollBar()->value() : 0;
    // Looks the label up on each call, so the title is read correctly even if the label was
    // replaced. Without a label it gives an empty string.
    const auto title = [&] {
        const auto *label = page->findChild<QLabel *>(u"main-page.title"_s);
        return label ? label->text() : QString();
    };
    const QString english = title();

    model->setInterfaceLanguage(InterfaceLanguage::german);
    processPendingEvents();

    ASSERT_TRUE(page) << "the same page";
    ASSERT_TRUE(field) << "the same field";
    EXPECT_EQ(field->text(), u"Half typ"_s);
    EXPECT_EQ(QApplication::focusWidget(), field);
    if (scrolled) {
        EXPECT_EQ(scrolled->verticalScrollBar()->value(), scrollPosition);
    }
    // Comparing with the table alone would also pass if the German text were missing and both
    // sides fell back to English.
    EXPECT_NE(title(), english);
    // The writing-style title is the fallback, so a case for a further section needs its own key
    // here.
    const QString titleKey = c.section == MainSection::history ? u"history.title"_s
        : c.section == MainSection::vocabulary                 ? u"vocabulary.title"_s
                                                               : u"writing_style.title"_s;
    EXPECT_EQ(title(), L10n::string(titleKey));
}

// The section's raw value becomes the end of the test's name. gtest requires these names to be
// unique, so a second case for the same section would need another naming rule.
INSTANTIATE_TEST_SUITE_P(Pages, MainViewLanguageDesktopTest,
    ::testing::Values(KeptInputCase {MainSection::writingStyle, u"writing-style.page",
                          u"writing-style.add", u"writing-style.editor.name"},
        KeptInputCase {
            MainSection::vocabulary, u"vocabulary.page", nullptr, u"vocabulary.add.field"},
        KeptInputCase {MainSection::history, u"page.history", nullptr, u"history.search"}),
    [](const auto &info) { return rawValue(info.param.section).toStdString(); });

// The slogan keeps to two lines, and two lines of a script drawn in taller fonts than the Latin
// ones are shown whole.
TEST_F(MainViewDesktopTest, TheSloganIsShownWholeInEveryScript)
{
    signIn();
    const auto view = makeView();
    for (const InterfaceLanguage language : {InterfaceLanguage::english, InterfaceLanguage::kannada,
             InterfaceLanguage::malayalam, InterfaceLanguage::tamil, InterfaceLanguage::telugu,
             InterfaceLanguage::thai, InterfaceLanguage::japanese, InterfaceLanguage::arabic}) {
        SCOPED_TRACE(rawValue(language).toStdString());
        model->setInterfaceLanguage(language);
        processPendingEvents();
        const auto *slogan = view->findChild<QLabel *>(u"sidebar.slogan"_s);
        // The height the wrapped text needs at the width the sidebar gives it now, asked again for
        // each language because the wrapping and the font change.
        const int needed = slogan->heightForWidth(slogan->width());
        EXPECT_LE(needed, slogan->height()) << slogan->text().toStdString();
        // The limit itself must leave room for the text; otherwise no change in the layout could
        // show it whole.
        EXPECT_LE(needed, slogan->maximumHeight());
    }
}

} // namespace
