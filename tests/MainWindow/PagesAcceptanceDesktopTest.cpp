#include "Fakes/AppModelFixture.h"
#include "Fakes/FakeContacts.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/FakeVocabularyClient.h"
#include "History/HistoryStore.h"
#include "MainWindow/MainView.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/VocabularyPage/VocabularyFileDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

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

// Closes every menu, list and dialog a click opens as soon as it is up, the ones that run an event
// loop of their own included, so that the next click reaches the page.
class TransientWindowCloser
{
public:
    TransientWindowCloser()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        timer.start();
    }
    ~TransientWindowCloser() { closeNow(); }

    static void closeNow()
    {
        for (int round = 0; round < 10; ++round) {
            processPendingEvents();
            QWidget *popup = QApplication::activePopupWidget();
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!popup && !dialog)
                return;
            if (popup)
                popup->close();
            if (dialog)
                dialog->reject();
        }
    }

private:
    QTimer timer;
};

// The buttons, switches and cards of `page` a user can click now, in the order of the focus
// chain.
QList<QPointer<QAbstractButton>> clickableControls(const QWidget &page)
{
    QList<QPointer<QAbstractButton>> controls;
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->isEnabled())
            controls.append(button);
    }
    return controls;
}

// Clicks the `index`th control of `page` with the mouse; false when it has fewer.
bool clickControl(const QWidget &page, qsizetype index)
{
    const QList<QPointer<QAbstractButton>> controls = clickableControls(page);
    if (index >= controls.size())
        return false;
    ConfirmationAlert::setNextAnswer(false);
    VocabularyFileDialog::setNextAnswer(QString());
    QAbstractButton *control = controls[index];
    SCOPED_TRACE(control->objectName().toStdString());
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    TransientWindowCloser::closeNow();
    return true;
}

// Presses Tab through `window`, from `start`, a round and more: the focus is always on a control
// the user sees.
void tabThrough(QWidget &window, QWidget &start, qsizetype controls)
{
    window.activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
    start.setFocus(Qt::TabFocusReason);
    for (qsizetype press = 0; press < controls + 8; ++press) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << press;
        QTest::keyClick(focused, Qt::Key_Tab);
        processPendingEvents();
        focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << press;
        EXPECT_TRUE(focused->isVisible()) << focused->objectName().toStdString();
        EXPECT_EQ(focused->window(), &window) << focused->objectName().toStdString();
    }
}

class MainWindowPagesAcceptanceDesktopTest
    : public AppModelFixture
    , public ::testing::WithParamInterface<MainSection>
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        // Every part of the pages is there: a permission to ask for, entries in the history and
        // the user's own writing styles.
        microphone.current = MicrophoneAuthorization::denied;
        model = makeModel();
        model->applyAccountSession(adaSession(), QuilloAccountStatus::signedIn, false);
        for (const QString &text : {u"Remind me to call the bank"_s, u"Thanks for your help"_s})
            history.saveLocalRecord(text, u"Mail"_s, QUuid::createUuid(), {});
        for (const QString &name : {u"Friendly"_s, u"Formal"_s})
            ASSERT_FALSE(model->saveWritingStyle(
                CustomWritingStyle::withNewID(name, u"Rewrite it "_s + name.toLower()), false));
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
        AppModelFixture::TearDown();
    }

    // The page of `section`, entered again when a click took the window elsewhere.
    QWidget &page(MainSection section)
    {
        navigation.setSelection(section);
        processPendingEvents();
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
    PersonalVocabularyStore vocabulary {
        std::make_shared<FakeVocabularyClient>(), PersonalVocabularyCache(), u"test"_s};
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

// Every control of each page is clicked once, then Tab goes round the window: nothing breaks, and
// the focus is always on a control the user sees.
TEST_P(MainWindowPagesAcceptanceDesktopTest, EveryControlIsClickedAndTabbedThrough)
{
    const MainSection section = GetParam();
    const TransientWindowCloser closer;
    qsizetype index = 0;
    while (clickControl(page(section), index))
        ++index;
    EXPECT_GT(index, 0);
    QWidget &shown = page(section);
    tabThrough(*view, shown, clickableControls(*view).size());
}

INSTANTIATE_TEST_SUITE_P(Pages, MainWindowPagesAcceptanceDesktopTest,
    ::testing::ValuesIn(allCases<MainSection>()),
    [](const auto &info) { return rawValue(info.param).toStdString(); });

class SettingsPanesAcceptanceDesktopTest
    : public SettingsWindowFixture
    , public ::testing::WithParamInterface<SettingsCategory>
{
protected:
    QWidget &pane(SettingsCategory category)
    {
        if (!coordinator || !coordinator->settingsWindow().window()
            || !coordinator->settingsWindow().window()->isVisible())
            showSettings();
        find<QAbstractButton>(u"settings.category."_s + rawValue(category))->click();
        processPendingEvents();
        return *find<QWidget>(u"settings.detail."_s + rawValue(category));
    }
};

TEST_P(SettingsPanesAcceptanceDesktopTest, EveryControlIsClickedAndTabbedThrough)
{
    const SettingsCategory category = GetParam();
    microphone.current = MicrophoneAuthorization::denied;
    model = makeModel();
    model->applyAccountSession(adaSession(), QuilloAccountStatus::signedIn, false);
    const TransientWindowCloser closer;
    qsizetype index = 0;
    while (clickControl(pane(category), index))
        ++index;
    EXPECT_GT(index, 0);
    QWidget &shown = pane(category);
    QWidget &window = *shown.window();
    tabThrough(window, shown, clickableControls(window).size());
}

INSTANTIATE_TEST_SUITE_P(Panes, SettingsPanesAcceptanceDesktopTest,
    ::testing::Values(SettingsCategory::general, SettingsCategory::shortcuts,
        SettingsCategory::audio, SettingsCategory::account),
    [](const auto &info) { return rawValue(info.param).toStdString(); });

} // namespace
