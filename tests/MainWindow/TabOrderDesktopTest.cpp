/*
 * Brings one surface after another on screen, from the sign-in page and main pages to settings
 * panes, sheets, pickers and the help and feedback windows, and hands each to expectReadingOrder.
 * The second argument names a widget that goes with the surface: the button that leads to it, a
 * field or page inside it, or the surface itself. The tests drive windows and state held by their
 * fixtures, so order matters: a surface is opened and brought to the wanted state before it is
 * checked.
 */
#include "Fakes/FocusShown.h"
#include "MainWindow/MainWindowFixture.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "TextProcessing/TranslationPage/TranslationView.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"
#include "Views/PageBlocks/DisclosureButton.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class MainWindowTabOrderDesktopTest : public MainWindowFixture
{ };

// In English and in Arabic, whose rows read from the right.
TEST_F(MainWindowTabOrderDesktopTest, EveryPageIsTabbedThroughInReadingOrder)
{
    for (const InterfaceLanguage language :
        {InterfaceLanguage::english, InterfaceLanguage::arabic}) {
        SCOPED_TRACE(rawValue(language).toStdString());
        model->setInterfaceLanguage(language);
        // The second pass starts with the account the first one signed in, so the session is
        // cleared to bring the sign-in page back.
        model->applyAccountSession(std::nullopt, QuilloAccountStatus::signedOut, false);
        processPendingEvents();
        // Without this stop, a language change that had not reached the view would let the Arabic
        // pass check a left-to-right layout again.
        ASSERT_EQ(view->layoutDirection(),
            language == InterfaceLanguage::arabic ? Qt::RightToLeft : Qt::LeftToRight);
        expectReadingOrder(*find(u"authentication.required"_s), *view);
        signIn();
        expectReadingOrder(*find(u"sidebar"_s), *find(u"sidebar.home"_s));
        for (const MainSection section : allCases<MainSection>()) {
            SCOPED_TRACE(rawValue(section).toStdString());
            navigation.setSelection(section);
            processPendingEvents();
            QWidget *sectionButton = find(u"sidebar."_s + rawValue(section));
            // The pages' object names follow no single pattern ("page.home" but
            // "vocabulary.page"), so the page cannot be looked up from the section's raw value as
            // its button is; the visible one among the known names is taken.
            QWidget *page = nullptr;
            for (QWidget *candidate : view->findChildren<QWidget *>()) {
                if (candidate->isVisible()
                    && QStringList {u"page.home"_s, u"writing-style.page"_s, u"translation.page"_s,
                        u"vocabulary.page"_s, u"page.history"_s}
                           .contains(candidate->objectName()))
                    page = candidate;
            }
            ASSERT_TRUE(page);
            expectReadingOrder(*page, *sectionButton);
        }
    }
}

class SettingsTabOrderDesktopTest : public SettingsWindowFixture
{ };

TEST_F(SettingsTabOrderDesktopTest, EveryPaneIsTabbedThroughInReadingOrder)
{
    model = makeModel();
    model->applyAccountSession(graceSession(), QuilloAccountStatus::signedIn, false);
    QWidget &window = showSettings();
    forEachOfferedPane(window, [&](QAbstractButton &entry) {
        // Field 2 onwards of the dotted name: "settings.category.audio" gives "audio", and so the
        // pane "settings.detail.audio".
        const QString category = entry.objectName().section(u'.', 2);
        QWidget *pane = find(u"settings.detail."_s + category);
        // A failure here returns from the lambda alone, not from the test.
        ASSERT_TRUE(pane);
        expectReadingOrder(*pane, entry);
    });
}

TEST_F(MainWindowTabOrderDesktopTest, TheAccountMenuAndThePagesSheetsAreTabbedThroughInReadingOrder)
{
    signIn();
    QAbstractButton *accountRow = openAccountMenu();
    ASSERT_TRUE(accountRow);
    expectReadingOrder(*find(u"sidebar.account.menu"_s), *accountRow);
    accountRow->click();
    // Moves the fixture's clock on by the length of the menu's transition, so that the test need
    // not wait for it in real time.
    clock.advance(AccountMenuTransition::toggleDuration);
    processPendingEvents();

    WritingStyleEditor *editor = openNewWritingStyleEditor();
    ASSERT_TRUE(editor);
    expectReadingOrder(*editor, *editor);
    // The editor is dismissed before the picker opens, so the two sheets are not up together.
    editor->reject();
    processPendingEvents();

    TranslationLanguagePicker *picker = openTranslationLanguagePicker();
    ASSERT_TRUE(picker);
    expectReadingOrder(*picker, picker->searchField());
}

TEST_F(SettingsTabOrderDesktopTest, TheHelpAndFeedbackWindowsAreTabbedThroughInReadingOrder)
{
    model = makeModel();
    makeCoordinator().showHelp();
    processPendingEvents();
    QWidget &help = *coordinator->helpWindow().window();
    // Every question open.
    for (auto *question : help.findChildren<DisclosureButton *>()) {
        question->setExpanded(true);
    }
    processPendingEvents();
    expectReadingOrder(help, help);

    // The form is set up with a network error, so the window is checked as it stands after a
    // failed submission.
    FeedbackPresentation &form = makeFeedbackForm(FeedbackSubmissionError::network);
    form.setText(u"The shortcut stops working."_s);
    QWidget &feedback = showFeedbackWindow();
    feedback.findChild<QAbstractButton *>(u"feedback.submit"_s)->click();
    // The submission may end only after further events, and checking earlier would catch the
    // window in its submitting state.
    ASSERT_TRUE(processEventsUntil([&] { return !form.isSubmitting(); }));
    expectReadingOrder(feedback, feedback);
}

TEST_F(SettingsTabOrderDesktopTest, TheInterfaceLanguagePickerIsTabbedThroughInReadingOrder)
{
    InterfaceLanguagePicker *picker = openLanguagePicker();
    ASSERT_TRUE(picker);
    expectReadingOrder(*picker, *picker->searchField());
}

class AccountDeletionTabOrderDesktopTest : public AccountDeletionSheetFixture
{ };

TEST_F(AccountDeletionTabOrderDesktopTest, TheDeletionSheetIsTabbedThroughInReadingOrder)
{
    AccountDeletionSheet &shown = openSheet();
    QWidget *notice = shown.pages().currentWidget();
    ASSERT_TRUE(notice);
    expectReadingOrder(shown, *notice);
    // Takes the same sheet on to its code step, so it is checked a second time, now with the code
    // field.
    reachCodeEntry();
    expectReadingOrder(shown, codeField());
}

} // namespace
