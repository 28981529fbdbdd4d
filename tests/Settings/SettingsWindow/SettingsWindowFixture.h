#pragma once

#include "Fakes/AppModelFixture.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeFeedbackDraft.h"
#include "Fakes/FakeKeyEventTranslator.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "History/HistoryStore.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Settings/Feedback/FeedbackView.h"
#include "Settings/SettingsCategory.h"
#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"
#include "Settings/SettingsWindow/InterfaceLanguageRow.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"
#include "Support/RawValue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

// The settings, help and feedback windows over a model of fakes, as the program makes them.
class SettingsWindowFixture : public AppModelFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        AppModelFixture::SetUp();
        HistoryStore::Options options;
        options.process.insert(QStringLiteral("XCTestConfigurationFilePath"), QString());
        history = std::make_unique<HistoryStore>(options, HistoryStore::Collaborators {});
    }
    void TearDown() override
    {
        if (feedbackWindow) {
            feedbackWindow->close();
            processPendingEvents();
        }
        feedbackWindow.reset();
        feedbackForm.reset();
        coordinator.reset();
        model.reset();
        history.reset();
        AppModelFixture::TearDown();
    }

    // The windows' coordinator; its feedback window shows `feedback`, a blank form over `draft`
    // unless given.
    SettingsSupportCoordinator &makeCoordinator(
        std::optional<SettingsSupportCoordinator::FeedbackForm> feedback = std::nullopt)
    {
        if (!model)
            model = makeModel();
        coordinator = std::make_unique<SettingsSupportCoordinator>(*model,
            SettingsSupportCoordinator::Services {
                .accessibility = accessibility,
                .privacySettings = *privacySettings,
                .keys = keys,
                .history = *history,
                .preferences = preferences,
                .clock = clock,
                .inputDevices = *inputDevices,
            },
            feedback.value_or(SettingsSupportCoordinator::FeedbackForm {
                .draft = &draft, .makeView = [] { return new QWidget; }}));
        return *coordinator;
    }

    // The settings window's content, shown at `destination`.
    QWidget &showSettings(std::optional<SettingsDestination> destination = std::nullopt)
    {
        if (!coordinator)
            makeCoordinator();
        coordinator->showSettings(destination);
        processPendingEvents();
        return *coordinator->settingsWindow().window();
    }

    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return coordinator->settingsWindow().window()->findChild<T *>(name);
    }

    // Opens in turn each pane of the settings `window` that the account is offered, by a click on
    // its category's entry, and calls `visit` with that entry.
    void forEachOfferedPane(QWidget &window, const std::function<void(QAbstractButton &)> &visit)
    {
        for (const SettingsCategory category : allCases<SettingsCategory>()) {
            auto *entry
                = find<QAbstractButton>(QStringLiteral("settings.category.") + rawValue(category));
            if (!entry || !entry->isVisibleTo(&window))
                continue;
            SCOPED_TRACE(rawValue(category).toStdString());
            entry->click();
            processPendingEvents();
            visit(*entry);
        }
    }

    // The general pane's language popover, opened by its button; its search field has the focus.
    InterfaceLanguagePicker *openLanguagePicker()
    {
        showSettings(SettingsDestination::general);
        auto *row = find<InterfaceLanguageRow>(QStringLiteral("settings.interface-language"));
        row->pickerButton()->click();
        InterfaceLanguagePicker *picker = row->picker();
        processPendingEvents();
        EXPECT_TRUE(picker && QApplication::focusWidget() == picker->searchField());
        return picker;
    }

    // A feedback form from Grace whose submissions end with `answer`; showFeedbackWindow() shows
    // it.
    FeedbackPresentation &makeFeedbackForm(FeedbackPresentation::SubmissionResult answer)
    {
        feedbackForm = std::make_unique<FeedbackPresentation>(
            std::make_shared<InMemoryPasteboard>(),
            [answer](QString, QList<FeedbackUpload>) { return answered(answer); });
        feedbackForm->setAccountEmail(QStringLiteral("grace@example.com"));
        return *feedbackForm;
    }

    // The feedback window, configured as the coordinator configures its own, shown over the form
    // of makeFeedbackForm(); closed when the test ends.
    QWidget &showFeedbackWindow()
    {
        feedbackWindow = std::make_unique<UtilityWindowController>(
            UtilityWindowController::Configuration {
                .titleKey = QStringLiteral("feedback.title"),
                .initialSize = {600, 560},
                .minimumSize = {520, 460},
                .frameName = std::nullopt,
                .makeContent = [this] { return new FeedbackView(*feedbackForm); },
            },
            feedbackWindowPreferences);
        feedbackWindow->showWindow();
        processPendingEvents();
        return *feedbackWindow->window();
    }

    FakeFeedbackDraft draft;
    FakeKeyEventTranslator keys;
    std::unique_ptr<HistoryStore> history;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SettingsSupportCoordinator> coordinator;
    std::unique_ptr<FeedbackPresentation> feedbackForm;
    InMemoryPreferenceDatabase feedbackWindowPreferences;
    std::unique_ptr<UtilityWindowController> feedbackWindow;

private:
    static QCoro::Task<FeedbackPresentation::SubmissionResult> answered(
        FeedbackPresentation::SubmissionResult answer)
    {
        co_return answer;
    }
};

} // namespace Quillo
