/*
 * Checks that windows, panels, menus and sheets which stay open while the interface language
 * changes end up looking as if they had been opened in that language. A list pairs the name of
 * each surface with a step that opens it and a step that closes it. The test walks this list
 * twice: first in English, switching the language under each open surface and recording its look,
 * then in a program started in the new language, comparing looks by index. The surfaces of one
 * walk share one running program, so each closing step has to leave it ready for the next opening
 * step.
 */
#include "Composition/AppDelegate.h"

#include "App/AppModel.h"
#include "Ask/AskPanel/AskResultPanel.h"
#include "Ask/AskPanel/AskResultPanelGeometry.h"
#include "Ask/AskPanel/AskResultWindowController.h"
#include "Ask/Exchange/AskSession.h"
#include "Composition/ApplicationShell.h"
#include "Composition/DevelopmentBackendDesktopFixture.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentHistory.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"
#include "Fakes/SurfaceLook.h"
#include "History/HistoryStore.h"
#include "Localization/L10n.h"
#include "MainWindow/MainView.h"
#include "MainWindow/MainWindow.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Panels/FloatingPanel.h"
#include "Panels/StatusMenuController.h"
#include "Panels/TranscriptResultWindowController.h"
#include "Panels/VoiceBarWindowController.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Settings/AccountDeletion/AccountDeletionSheet.h"
#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/SettingsView.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "TextProcessing/TranslationPage/TranslationView.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"
#include "Views/PageBlocks/ErrorNotice.h"
#include "Views/WindowScope/ApplicationLocalization.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyImportPreviewView.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"
#include "Vocabulary/VocabularyPage/VocabularyFileDialog.h"
#include "Vocabulary/PersonalVocabularyStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// The program signed in to the development backend, with one dictation in its history.
struct RunningProgram
{
    // launch() writes the chosen language through a default-built JsonPreferenceFile too, and does
    // so before it constructs this struct, so the choice is stored by the time the delegate
    // exists.
    AppDelegate delegate {std::make_unique<JsonPreferenceFile>()};

    AppModel &model() { return delegate.model(); }
    // Shows the window on each call and then finds it by type among the application's top-level
    // widgets, so a lookup through inMainWindow() also brings the main window up.
    MainWindow &mainWindow()
    {
        delegate.showMainWindow();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *main = qobject_cast<MainWindow *>(window))
                return *main;
        }
        // showMainWindow() must have created the window: Q_UNREACHABLE is an assertion in a debug
        // build and undefined behaviour in a release build.
        Q_UNREACHABLE();
    }
    // The main window at `section`, once the backend has answered what its page asked for.
    MainWindow &page(MainSection section)
    {
        delegate.showMainWindow(section);
        // Delivers what the page switch posted before the stores are asked. A refresh that starts
        // from a posted event would otherwise not have begun, and the wait would end at once.
        processPendingEvents();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns a reference.
        EXPECT_TRUE(processEventsUntil([&] {
            return !delegate.historyStore().isRefreshing()
                && !delegate.vocabularyStore().isRefreshing();
        }));
        return mainWindow();
    }
    // Null when no descendant has this name and type. The account menu's closing step relies on
    // that to tell that the menu's layer is gone.
    template<typename T = QWidget>
    T *inMainWindow(const QString &name)
    {
        return mainWindow().findChild<T *>(name);
    }
    QWidget *settingsAt(SettingsDestination destination)
    {
        delegate.showSettings(destination);
        processPendingEvents();
        return delegate.settingsSupport().settingsWindow().window();
    }
    // Does nothing when there is no settings window. It takes no argument besides the program, so
    // its member pointer fits Surface::close directly.
    void closeSettings()
    {
        if (QWidget *window = delegate.settingsSupport().settingsWindow().window())
            window->close();
    }
};

// One window, panel, menu, sheet or popup of the program: how the user opens it in the running
// program (it returns the window it appears in), and how it goes away again.
struct Surface
{
    // Names the surface in the trace of a failed expectation, since one test body covers the whole
    // list.
    std::string name;
    // Takes the program as an argument instead of capturing it, because the same list serves two
    // programs one after the other. It may return null, which the test checks before using the
    // window.
    std::function<QWidget *(RunningProgram &)> open;
    std::function<void(RunningProgram &)> close;
};

// For surfaces that are the main window itself: it stays open, and the next entry works on from
// there.
void closeNothing(RunningProgram &) { }

// Only builds the list; nothing opens until the test calls an entry. The order counts, because
// each surface starts from the state in which the one before it left the program.
QList<Surface> everySurface()
{
    QList<Surface> surfaces;
    for (const MainSection section : allCases<MainSection>()) {
        // The section is captured by value, since the function runs long after this loop has
        // ended.
        surfaces.append({"main window at " + rawValue(section).toStdString(), [section](RunningProgram &program) -> QWidget * {
                             return &program.page(section);
                         },
            closeNothing});
    }
    surfaces.append({"account menu",
        [](RunningProgram &program) -> QWidget * {
            // Both walks open the menu over the same page, because the look is taken of the whole
            // main window and includes what lies behind the menu.
            program.page(MainSection::home);
            program.inMainWindow<QAbstractButton>(u"sidebar.account"_s)->click();
            return &program.mainWindow();
        },
        [](RunningProgram &program) {
            // A second click on the same button closes the menu. The layer can outlive the click,
            // so the wait keeps it from showing up in the next surface's look.
            program.inMainWindow<QAbstractButton>(u"sidebar.account"_s)->click();
            EXPECT_TRUE(processEventsUntil([&] {
                return !program.inMainWindow(u"sidebar.account.menu.layer"_s);
            }));
        }});
    surfaces.append({"writing-style editor",
        [](RunningProgram &program) -> QWidget * {
            program.page(MainSection::writingStyle);
            program.inMainWindow<QAbstractButton>(u"writing-style.add"_s)->click();
            // Lets the events posted by the click run before the page is asked for its editor.
            processPendingEvents();
            return program.inMainWindow<WritingStyleView>(u"writing-style.page"_s)->editor();
        },
        [](RunningProgram &program) {
            program.inMainWindow<WritingStyleView>(u"writing-style.page"_s)->editor()->reject();
        }});
    surfaces.append({"translation language list",
        [](RunningProgram &program) -> QWidget * {
            program.page(MainSection::translation);
            auto *page = program.inMainWindow<TranslationView>(u"translation.page"_s);
            page->openLanguagePicker();
            processPendingEvents();
            return page->languagePicker();
        },
        [](RunningProgram &program) {
            program.inMainWindow<TranslationView>(u"translation.page"_s)
                ->languagePicker()
                ->close();
        }});
    for (const SettingsDestination pane : {SettingsDestination::general,
             SettingsDestination::shortcuts, SettingsDestination::audio,
             SettingsDestination::account}) {
        surfaces.append({"settings window at " + rawValue(pane).toStdString(),
            [pane](RunningProgram &program) { return program.settingsAt(pane); },
            &RunningProgram::closeSettings});
    }
    // The list is looked up as a descendant of the settings window, and closing that window is all
    // the closing step does.
    surfaces.append({"interface language list",
        [](RunningProgram &program) -> QWidget * {
            QWidget *settings = program.settingsAt(SettingsDestination::general);
            settings->findChild<QAbstractButton *>(u"settings.interface-language.picker"_s)
                ->click();
            processPendingEvents();
            return settings->findChild<InterfaceLanguagePicker *>();
        },
        &RunningProgram::closeSettings});
    surfaces.append({"account deletion sheet",
        [](RunningProgram &program) -> QWidget * {
            QWidget *settings = program.settingsAt(SettingsDestination::account);
            // Begins the deletion through the model, without a click in the pane, and then takes
            // the sheet from the settings view.
            program.model().beginAccountDeletion();
            processPendingEvents();
            return settings->findChild<SettingsView *>()->deletionSheet();
        },
        [](RunningProgram &program) {
            // Cancelled before the window closes, so that the deletion begun above is not left
            // under way for the surfaces that follow.
            program.model().cancelAccountDeletion();
            program.closeSettings();
        }});
    surfaces.append({"help window",
        [](RunningProgram &program) {
            program.delegate.settingsSupport().showHelp();
            return program.delegate.settingsSupport().helpWindow().window();
        },
        [](RunningProgram &program) {
            program.delegate.settingsSupport().helpWindow().window()->close();
        }});
    surfaces.append({"feedback window",
        [](RunningProgram &program) {
            program.delegate.settingsSupport().showFeedback();
            return program.delegate.settingsSupport().feedbackWindow().window();
        },
        [](RunningProgram &program) {
            program.delegate.settingsSupport().feedbackWindow().window()->close();
        }});
    surfaces.append({"voice bar",
        [](RunningProgram &program) -> QWidget * {
            // Emits the model's own signal from outside, which Qt allows, so the bar shows without
            // a dictation being started.
            Q_EMIT program.model().voiceBarVisibilityRequested(true);
            return &program.delegate.voiceBar()->panel();
        },
        [](RunningProgram &program) {
            Q_EMIT program.model().voiceBarVisibilityRequested(false);
        }});
    surfaces.append({"status menu",
        [](RunningProgram &program) -> QWidget * {
            QMenu *menu = program.delegate.shell().statusMenu()->menu();
            // popup() returns at once, where exec() would block the test until the menu closed.
            // The point is fixed because a popup's place counts in settledLook(), and both walks
            // must agree on it.
            menu->popup({400, 8});
            return menu;
        },
        [](RunningProgram &program) { program.delegate.shell().statusMenu()->menu()->hide(); }});
    // The closing step closes whichever modal widget is active, so the notice must still be open
    // then and no other modal window may lie above it.
    surfaces.append({"error notice",
        [](RunningProgram &) -> QWidget * {
            return ErrorNotice::show(u"writing_style.error.saveFailed"_s);
        },
        [](RunningProgram &) { QApplication::activeModalWidget()->close(); }});
    surfaces.append({"Ask result panel",
        [](RunningProgram &program) -> QWidget * {
            AskSession &session = program.model().askSession();
            session.begin(QUuid::createUuid(), {});
            // A blank instruction fails at once, with no request: the panel shows the failure.
            EXPECT_TRUE(runTask(session.submit(u" "_s, u"token"_s, u"en"_s, {})));
            Q_EMIT program.model().askResultVisibilityRequested(true);
            // Its size is its frame's: it settles once the window manager has framed it.
            AskResultPanel *panel = program.delegate.askResult()->panel();
            const QRect available = panel->screen()->availableGeometry();
            EXPECT_TRUE(processEventsUntil([&] {
                // Frame and content geometry are equal until the window manager adds its
                // decoration, so the first condition tells that it has done so. The second waits
                // until the decorated panel has the initial frame computed for this screen.
                return panel->frameGeometry() != panel->geometry()
                    && panel->frameGeometry() == AskResultPanelGeometry::initialFrame(available);
            }));
            return panel;
        },
        [](RunningProgram &program) {
            Q_EMIT program.model().askResultVisibilityRequested(false);
        }});
    // The dictated text and the reason are the same literals in both walks, so a difference
    // between the two looks can't come from them.
    surfaces.append({"copy panel",
        [](RunningProgram &program) -> QWidget * {
            // A dictation whose text found no field to go into.
            Q_EMIT program.model().transcriptRequiresCopy(
                {{u"Please send the quarterly report to the whole team before Friday."_s, {}, {}},
                    HistorySaveResult::persisted, u"The text field no longer accepts input."_s,
                    QUuid::createUuid()});
            return &program.delegate.transcriptResult()->panel();
        },
        [](RunningProgram &program) { program.delegate.transcriptResult()->hideResultPanel(); }});
    surfaces.append({"vocabulary import sheet",
        [](RunningProgram &program) -> QWidget * {
            // Static, so the folder lasts until the process ends and each opening uses the same
            // path. Opening the file with WriteOnly truncates it, so a repeated run writes the
            // same two terms afresh.
            static const QTemporaryDir folder;
            const QString path = folder.filePath(u"terms.txt"_s);
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("Orbit\nKiruna\n") > 0);
            // Closing flushes the buffered 13 bytes to disk before the import reads the file.
            file.close();
            program.page(MainSection::vocabulary);
            auto *page = program.inMainWindow<PersonalVocabularyView>(u"vocabulary.page"_s);
            // The answer has to be in place before the import begins, since no user is there to
            // choose a file.
            VocabularyFileDialog::setNextAnswer(path);
            page->beginFileImport();
            EXPECT_TRUE(processEventsUntil([&] { return page->importSheet() != nullptr; }));
            return page->importSheet();
        },
        [](RunningProgram &program) {
            program.inMainWindow<PersonalVocabularyView>(u"vocabulary.page"_s)
                ->importSheet()
                ->findChild<QAbstractButton *>(u"vocabulary.import.cancel"_s)
                ->click();
            // The click may only start the closing, so this waits until the page no longer has a
            // sheet.
            EXPECT_TRUE(processEventsUntil([&] {
                return !program.inMainWindow<PersonalVocabularyView>(u"vocabulary.page"_s)
                            ->importSheet();
            }));
        }});
    // Last: signing out shows the sign-in screen.
    surfaces.append({"sign-in screen",
        [](RunningProgram &program) -> QWidget * {
            // Leaves the program signed out, so an entry that needs the account can't follow this
            // one. launch() stores the token again for the second walk.
            program.model().signOut();
            EXPECT_TRUE(processEventsUntil([&] {
                return program.model().accountSession().status()
                    == QuilloAccountStatus::signedOut;
            }));
            return &program.mainWindow();
        },
        closeNothing});
    return surfaces;
}

// What `window` shows once it has stopped changing: two readings, each after every event posted
// so far (queued layouts and scroll bar updates among them) was delivered, are alike. Where a
// window with a title bar stands is the window manager's to choose (and the toolkit learns the
// offset of its content whenever the window manager tells it): such a window's look has its size,
// not its place. A panel, menu or popup without one stands where the program puts it.
SurfaceLook settledLook(const QWidget &window)
{
    // Popups and tooltips get no title bar even without the frameless flag, so they are told apart
    // by window type.
    const bool framed = !window.windowFlags().testAnyFlags(Qt::FramelessWindowHint)
        && window.windowType() != Qt::Popup && window.windowType() != Qt::ToolTip;
    // Starts as an empty look, so the first reading normally differs from it and at least one more
    // is needed.
    SurfaceLook look;
    EXPECT_TRUE(processEventsUntil([&] {
        processPendingEvents();
        SurfaceLook now = SurfaceLook::of(window);
        // Keeps the size and drops the place: 800 by 600 at (120, 90) becomes 800 by 600 at (0,
        // 0).
        if (framed)
            now.geometry.moveTopLeft({});
        const bool settled = now == look;
        // Stored even when it differs, so each reading is compared with the one just before it. If
        // the wait runs out, the last reading is returned and the expectation above has failed.
        look = now;
        return settled;
    }));
    return look;
}

class OpenSurfacesFollowTheLanguageDesktopTest
    : public DevelopmentBackendDesktopFixture
    , public testing::WithParamInterface<InterfaceLanguage>
{
protected:
    OpenSurfacesFollowTheLanguageDesktopTest()
        : DevelopmentBackendDesktopFixture("app.quillo.mac.auth.language-test")
    { }

    void SetUp() override
    {
        DevelopmentBackendDesktopFixture::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be checked here
        // before the backend is used.
        if (IsSkipped())
            return;
        token = accounts.signIn(u"ada@example.com"_s, u"Ada Lovelace"_s);
        CloudHistoryRecord record;
        record.clientRecordID = QUuid::createUuid();
        record.occurredAt = QDateTime::currentDateTimeUtc();
        record.text = u"Remind me to call the bank"_s;
        record.operation = u"original"_s;
        // Stored once under the signed-in user's id, so both launches load the same single record;
        // launch() waits for exactly one.
        DevelopmentHistory::of(backend)->store(accounts.userForToken(token)->id, record, {});
    }
    void TearDown() override
    {
        // The program goes first, so its widgets are gone before the language and the localization
        // they use are reset.
        program.reset();
        L10n::setInterfaceLanguage(InterfaceLanguage::system);
        processPendingEvents();
        localization.reset();
        // The layout direction belongs to the whole application, and a right-to-left language such
        // as Arabic would otherwise leave it changed for later tests.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        DevelopmentBackendDesktopFixture::TearDown();
    }

    // Starts the program in `language`, as the user left it chosen, signed in.
    void launch(InterfaceLanguage language)
    {
        // The earlier program is destroyed before the preference and the language change, so it
        // can't react to either.
        program.reset();
        processPendingEvents();
        ASSERT_FALSE(keychain().saveAuthToken(token));
        ASSERT_TRUE(JsonPreferenceFile().set(u"interfaceLanguage", rawValue(language)));
        L10n::setInterfaceLanguage(language);
        processPendingEvents();
        // Made once, after the language is set, and kept for the second launch; TearDown()
        // releases it.
        if (!localization)
            localization = std::make_unique<ApplicationLocalization>();
        program = std::make_unique<RunningProgram>();
        program->delegate.applicationDidFinishLaunching();
        const HistoryStore &history = program->delegate.historyStore();
        ASSERT_TRUE(processEventsUntil([&] {
            return program->model().accountSession().status() == QuilloAccountStatus::signedIn
                && history.records().size() == 1 && !history.isRefreshing();
        }));
    }

    // The backend belongs to the base class, which is constructed before this member, so it can be
    // used in the initializer.
    DevelopmentAccounts &accounts = *DevelopmentAccounts::of(backend);
    QString token;
    std::unique_ptr<ApplicationLocalization> localization;
    std::unique_ptr<RunningProgram> program;
};

// Every surface, open in English while the user chooses the language, ends as it shows when
// opened in that language: the same size, widgets in the same places, the same texts, names and
// direction, and each control whole.
TEST_P(OpenSurfacesFollowTheLanguageDesktopTest, EverySurfaceEndsAsIfOpenedInTheNewLanguage)
{
    const InterfaceLanguage language = GetParam();
    const QList<Surface> surfaces = everySurface();

    // Holds one look per surface in list order. A failed ASSERT leaves the whole test, so the
    // second walk runs only when each index has its look.
    QList<SurfaceLook> changedWhileOpen;
    launch(InterfaceLanguage::english);
    for (const Surface &surface : surfaces) {
        SCOPED_TRACE(surface.name);
        // A QPointer turns null when its widget is destroyed, which is how the check after the
        // language change notices a surface that did not survive.
        const QPointer<QWidget> window = surface.open(*program);
        ASSERT_TRUE(window && processEventsUntil([&] { return window->isVisible(); }));
        // The look itself is dropped. The call lets the English layout come to rest, so the change
        // meets a finished surface and not one still being laid out.
        settledLook(*window);
        program->model().setInterfaceLanguage(language);
        processPendingEvents();
        ASSERT_TRUE(window) << "closed by the change";
        changedWhileOpen.append(settledLook(*window));
        EXPECT_TRUE(showsEveryControlWhole(*window));
        // Back to English before closing, so the next surface again opens in English.
        program->model().setInterfaceLanguage(InterfaceLanguage::english);
        processPendingEvents();
        surface.close(*program);
        processPendingEvents();
    }

    // A fresh program, so no widget of the second walk has ever shown English.
    launch(language);
    for (qsizetype index = 0; index < surfaces.size(); ++index) {
        const Surface &surface = surfaces[index];
        SCOPED_TRACE(surface.name);
        const QPointer<QWidget> window = surface.open(*program);
        ASSERT_TRUE(window && processEventsUntil([&] { return window->isVisible(); }));
        EXPECT_TRUE(looksAlike(changedWhileOpen[index], settledLook(*window)));
        EXPECT_TRUE(showsEveryControlWhole(*window));
        surface.close(*program);
        processPendingEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(LongAndRightToLeftLanguages, OpenSurfacesFollowTheLanguageDesktopTest,
    testing::Values(InterfaceLanguage::russian, InterfaceLanguage::greek,
        InterfaceLanguage::german, InterfaceLanguage::arabic),
    [](const testing::TestParamInfo<InterfaceLanguage> &info) {
        // The raw value becomes part of the test's name, so it must be unique and made of
        // characters gtest accepts there, such as ASCII letters and digits.
        return rawValue(info.param).toStdString();
    });

} // namespace
