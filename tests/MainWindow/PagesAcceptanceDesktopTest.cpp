#include "Fakes/AppModelFixture.h"
#include "Fakes/FakeContacts.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/FakeVocabularyClient.h"
#include "Fakes/FocusInView.h"
#include "Fakes/VocabularyTerms.h"
#include "Fakes/WindowActivation.h"
#include "History/HistoryStore.h"
#include "MainWindow/MainView.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/VocabularyPage/VocabularyFileDialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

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

std::string describe(const QWidget *widget);

// The controls of `page` a user can operate now (buttons, switches, cards, pop-up lists), in the
// order of the focus chain.
QList<QPointer<QWidget>> operableControls(QWidget &page)
{
    QList<QPointer<QWidget>> controls;
    QWidget *next = &page;
    do {
        if (page.isAncestorOf(next) && next->isVisible() && next->isEnabled()
            && (qobject_cast<QAbstractButton *>(next) || qobject_cast<QComboBox *>(next)))
            controls.append(next);
        next = next->nextInFocusChain();
    } while (next != &page);
    return controls;
}

QString accessibleName(QWidget &widget);

// Operates the first control of `page` not in `done` yet, as the user does: a click on a button,
// the Down key on a pop-up list; a confirmation it asks is answered `confirm`. A control is known
// by its kind, name and accessible name, and its place among the controls so known: pages made
// anew and rows removed leave the others known. False when every control is done.
bool operateNextControl(QWidget &page, QStringList &done, bool confirm)
{
    QStringList seen;
    for (const QPointer<QWidget> &control : operableControls(page)) {
        const QString kind
            = QString::fromStdString(describe(control)) + u" "_s + accessibleName(*control);
        const QString key = kind + u" #"_s + QString::number(seen.count(kind));
        seen.append(kind);
        if (done.contains(key))
            continue;
        done.append(key);
        ConfirmationAlert::setNextAnswer(confirm);
        VocabularyFileDialog::setNextAnswer(QString());
        SCOPED_TRACE(key.toStdString());
        if (auto *list = qobject_cast<QComboBox *>(control.data())) {
            list->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list, Qt::Key_Down);
        } else {
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        }
        TransientWindowCloser::closeNow();
        return true;
    }
    return false;
}

std::string describe(const QWidget *widget)
{
    return widget
        ? (QString::fromLatin1(widget->metaObject()->className()) + u" "_s + widget->objectName())
              .toStdString()
        : "nothing";
}

QString accessibleName(QWidget &widget)
{
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&widget);
    return element ? element->text(QAccessible::Name) : QString();
}

// Presses Tab (or Shift+Tab) through `window` from `start` until the focus comes back to a control
// it was on: the focus is always on a named control of the window, shown whole inside the visible
// part of its scroll areas. Returns the controls in the order visited.
QList<QWidget *> tabRound(QWidget &window, QWidget &start, bool backwards)
{
    EXPECT_TRUE(activateAndWait(window));
    start.setFocus(Qt::TabFocusReason);
    QList<QWidget *> stops;
    for (int press = 0; press < 300; ++press) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused) {
            ADD_FAILURE() << "no focus after " << press << " presses";
            break;
        }
        QTest::keyClick(focused, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
            backwards ? Qt::ShiftModifier : Qt::NoModifier);
        processPendingEvents();
        focused = QApplication::focusWidget();
        if (!focused) {
            ADD_FAILURE() << "no focus after " << press << " presses";
            break;
        }
        if (stops.contains(focused))
            break;
        stops.append(focused);
        EXPECT_EQ(focused->window(), &window) << describe(focused);
        EXPECT_FALSE(accessibleName(*focused).isEmpty()) << describe(focused);
        EXPECT_TRUE(liesInVisiblePart(*focused)) << describe(focused);
    }
    return stops;
}

// Tab and Shift+Tab go round `window` through the same controls, in opposite orders; each control
// focused before a dictation still has the focus after it.
void expectKeyboardRounds(
    QWidget &window, QWidget &start, const std::function<void(DictationPhase)> &setPhase)
{
    const QList<QWidget *> forwards = tabRound(window, start, false);
    EXPECT_FALSE(forwards.isEmpty());
    const QList<QWidget *> backwards = tabRound(window, start, true);
    // The same circle the other way round, from wherever it came in.
    QList<QWidget *> reversed(backwards.crbegin(), backwards.crend());
    if (const qsizetype first = reversed.indexOf(forwards.value(0)); first > 0)
        std::rotate(reversed.begin(), reversed.begin() + first, reversed.end());
    const auto names = [](const QList<QWidget *> &stops) {
        std::string text;
        for (const QWidget *stop : stops)
            text += describe(stop) + "\n";
        return text;
    };
    EXPECT_EQ(names(reversed), names(forwards));

    // Dictations may delete what they rebuild: the controls are watched from here on.
    const QList<QPointer<QWidget>> controls(forwards.cbegin(), forwards.cend());
    for (const QPointer<QWidget> &stop : controls) {
        if (!stop || !stop->isVisible() || !stop->isEnabled())
            continue;
        stop->setFocus(Qt::TabFocusReason);
        processPendingEvents();
        if (QApplication::focusWidget() != stop)
            continue;
        setPhase(DictationPhase::listening());
        processPendingEvents();
        setPhase(DictationPhase::idle());
        processPendingEvents();
        EXPECT_EQ(QApplication::focusWidget(), stop.data())
            << describe(stop) << " lost the focus to " << describe(QApplication::focusWidget());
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
        // Every part of the pages is there: a permission to ask for, entries in the history, the
        // user's own writing styles and the account's vocabulary.
        microphone.current = MicrophoneAuthorization::denied;
        model = makeModel();
        model->applyAccountSession(adaSession(), QuilloAccountStatus::signedIn, false);
        for (const QString &text : {u"Remind me to call the bank"_s, u"Thanks for your help"_s})
            history.saveLocalRecord(text, u"Mail"_s, QUuid::createUuid(), {});
        for (const QString &name : {u"Friendly"_s, u"Formal"_s})
            ASSERT_FALSE(model->saveWritingStyle(
                CustomWritingStyle::withNewID(name, u"Rewrite it "_s + name.toLower()), false));
        vocabulary.updateSession(adaSession());
        QObject::connect(&vocabularyServer, &QTimer::timeout, [this] {
            for (FakeVocabularyClient::Call &call : vocabularyClient->calls) {
                if (call.snapshot->isWaiting())
                    call.snapshot->resolve(
                        vocabularySnapshot({u"Quillo"_s, u"Ada Lovelace"_s}, ++vocabularyRevision));
            }
        });
        vocabularyServer.start(10);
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
        vocabularyServer.stop();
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
    std::shared_ptr<FakeVocabularyClient> vocabularyClient
        = std::make_shared<FakeVocabularyClient>();
    PersonalVocabularyStore vocabulary {vocabularyClient, PersonalVocabularyCache(), u"test"_s};
    // Answers every request of the vocabulary page at once, as a server holding two terms.
    QTimer vocabularyServer;
    std::int64_t vocabularyRevision = 1;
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

// Every control of each page is operated once, its confirmations answered no and then yes; then
// Tab and Shift+Tab go round the window, the focus always on a named control the user sees, and a
// dictation takes the focus from none of them.
TEST_P(MainWindowPagesAcceptanceDesktopTest, EveryControlIsOperatedAndTabbedThrough)
{
    const MainSection section = GetParam();
    const TransientWindowCloser closer;
    for (const bool confirm : {false, true}) {
        QStringList done;
        while (operateNextControl(page(section), done, confirm)) { }
        EXPECT_GT(done.size(), 0);
    }
    QWidget &shown = page(section);
    expectKeyboardRounds(
        *view, shown, [this](DictationPhase phase) { setPhase(std::move(phase)); });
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

TEST_P(SettingsPanesAcceptanceDesktopTest, EveryControlIsOperatedAndTabbedThrough)
{
    const SettingsCategory category = GetParam();
    microphone.current = MicrophoneAuthorization::denied;
    model = makeModel();
    model->applyAccountSession(adaSession(), QuilloAccountStatus::signedIn, false);
    const TransientWindowCloser closer;
    for (const bool confirm : {false, true}) {
        QStringList done;
        while (operateNextControl(pane(category), done, confirm)) { }
        EXPECT_GT(done.size(), 0);
    }
    QWidget &shown = pane(category);
    expectKeyboardRounds(*shown.window(),
        *find<QWidget>(u"settings.category."_s + rawValue(category)),
        [this](DictationPhase phase) { setPhase(std::move(phase)); });
}

INSTANTIATE_TEST_SUITE_P(Panes, SettingsPanesAcceptanceDesktopTest,
    ::testing::Values(SettingsCategory::general, SettingsCategory::shortcuts,
        SettingsCategory::audio, SettingsCategory::account),
    [](const auto &info) { return rawValue(info.param).toStdString(); });

class HelpWindowAcceptanceDesktopTest : public SettingsWindowFixture
{ };

// Every question of the help window opens and closes, and Tab and Shift+Tab go round it.
TEST_F(HelpWindowAcceptanceDesktopTest, EveryControlIsOperatedAndTabbedThrough)
{
    model = makeModel();
    makeCoordinator().showHelp();
    processPendingEvents();
    QWidget &window = *coordinator->helpWindow().window();
    const TransientWindowCloser closer;
    for (const bool confirm : {false, true}) {
        QStringList done;
        while (operateNextControl(window, done, confirm)) { }
        EXPECT_GT(done.size(), 0);
    }
    expectKeyboardRounds(
        window, window, [this](DictationPhase phase) { setPhase(std::move(phase)); });
}

} // namespace
