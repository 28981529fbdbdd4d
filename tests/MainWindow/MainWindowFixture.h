/*
 * Builds a real MainView over fakes for a test and offers shortcuts that drive it. SetUp puts the
 * history records and the writing style in place before it constructs the view, and TearDown takes
 * things apart in the opposite order. The helpers act by a click, a page method or the shared
 * navigation model, then process pending events before they look up or return widgets. Animations
 * are carried past by advancing the fixture's clock, not by sleeping.
 */
#pragma once

#include "Fakes/AppModelFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeContacts.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/FakeVocabularyClient.h"
#include "Fakes/WindowActivation.h"
#include "History/HistoryStore.h"
#include "MainWindow/MainView.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "TextProcessing/TranslationPage/TranslationView.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"
#include "Vocabulary/PersonalVocabularyStore.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace Quillo {

// The session of the account the windows of these tests show.
inline QuilloAccountSession graceSession()
{
    return {.token = QStringLiteral("token"),
        .userID = QStringLiteral("user12345678902"),
        .email = QStringLiteral("grace@example.com"),
        .verified = true,
        .name = QStringLiteral("Grace Hopper"),
        .initials = QStringLiteral("GH")};
}

// The main window over a model of fakes, shown signed out, with two records in the history and a
// writing style of the user's own; signIn() shows its pages.
class MainWindowFixture : public AppModelFixture
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so model and view stay null. googletest still
        // calls TearDown after a skip, where resetting the null pointers does nothing and the base
        // TearDown runs without its SetUp having run.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        // Set between the base SetUp and makeModel(), so that the model already finds the
        // microphone denied when it is built.
        microphone.current = MicrophoneAuthorization::denied;
        model = makeModel();
        for (const QString &text :
            {QStringLiteral("Remind me to call the bank"), QStringLiteral("Thanks for your help")})
            history.saveLocalRecord(text, QStringLiteral("Mail"), QUuid::createUuid(), {});
        // A true result here returns from SetUp before the view exists, and googletest then leaves
        // out the test body, so tests need not check view for null.
        ASSERT_FALSE(
            model->saveWritingStyle(CustomWritingStyle::withNewID(QStringLiteral("Friendly"),
                                        QStringLiteral("Rewrite it friendly")),
                false));
        view = std::make_unique<MainView>(*model, history,
            PersonalVocabularyView::Services {
                vocabulary, std::make_shared<FakeContacts>(), *privacySettings, clock},
            navigation, website, QUrl(QStringLiteral("https://quillo.test")), clock);
        view->resize(1080, 700);
        view->show();
        processPendingEvents();
    }
    void TearDown() override
    {
        // The view goes first because it was built over *model, and the model goes before the base
        // fixture that made it is torn down.
        view.reset();
        model.reset();
        AppModelFixture::TearDown();
    }

    // Hands the model a finished session directly, with no sign-in exchange. The events are
    // processed so that the window has reacted before a test looks for widgets.
    void signIn()
    {
        model->applyAccountSession(graceSession(), QuilloAccountStatus::signedIn, false);
        processPendingEvents();
    }

    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        // findChild searches the whole tree below the view by object name. It gives null when no
        // widget has that name or when the one that has it is not a T, so a wrong type looks like
        // a missing widget.
        return view->findChild<T *>(name);
    }

    // Opens the account menu by a click on its row, which it returns (null when missing).
    QAbstractButton *openAccountMenu()
    {
        auto *accountRow = find<QAbstractButton>(QStringLiteral("sidebar.account"));
        // EXPECT with an explicit return, because ASSERT_TRUE returns without a value and does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(accountRow);
        if (!accountRow)
            return nullptr;
        accountRow->click();
        // Moves the clock by the full length of the opening, so that callers meet the menu fully
        // open and not halfway through its fade.
        clock.advance(AccountMenuTransition::toggleDuration);
        processPendingEvents();
        return accountRow;
    }

    // Shows the writing-style page in the active window and opens the editor of a new style.
    WritingStyleEditor *openNewWritingStyleEditor()
    {
        navigation.setSelection(MainSection::writingStyle);
        // Lets the window follow the new selection before it is activated and the page's button is
        // looked up.
        processPendingEvents();
        EXPECT_TRUE(activateAndWait(*view));
        auto *add = find<QAbstractButton>(QStringLiteral("writing-style.add"));
        EXPECT_TRUE(add);
        if (!add)
            return nullptr;
        add->click();
        processPendingEvents();
        return find<WritingStyleView>(QStringLiteral("writing-style.page"))->editor();
    }

    // Shows the translation page in the active window and opens its list of languages.
    TranslationLanguagePicker *openTranslationLanguagePicker()
    {
        navigation.setSelection(MainSection::translation);
        processPendingEvents();
        EXPECT_TRUE(activateAndWait(*view));
        auto *page = find<TranslationView>(QStringLiteral("translation.page"));
        EXPECT_TRUE(page);
        if (!page)
            return nullptr;
        page->openLanguagePicker();
        processPendingEvents();
        return page->languagePicker();
    }

    // Members are destroyed in reverse order, so keep view last and model just before it: the
    // objects declared above are passed to the view and must outlive it.
    MainNavigationModel navigation;
    PersonalVocabularyStore vocabulary {std::make_shared<FakeVocabularyClient>(),
        PersonalVocabularyCache(), QStringLiteral("test")};
    // The lambda fills the options in place because the store takes them in its constructor.
    // XCTestConfigurationFilePath is the variable Xcode sets for XCTest runs; here it goes into
    // this store's own options, and the real environment stays untouched.
    HistoryStore history {[] {
                              HistoryStore::Options options;
                              options.process.insert(
                                  QStringLiteral("XCTestConfigurationFilePath"), QString());
                              return options;
                          }(),
        HistoryStore::Collaborators {}};
    FakeURLOpener website;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainView> view;
};

} // namespace Quillo
