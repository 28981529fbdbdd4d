#pragma once

#include "MainWindow/MainSection.h"
#include "Settings/SettingsDestination.h"
#include "Platform/URLOpening.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

namespace Quillo {

class AppModel;
struct LaunchRequest;
class HistoryStore;
class MainNavigationModel;
class MainWindow;
class SettingsPresentation;
class SettingsWindow;
class PreferenceDatabase;
class SecretStoring;

// Builds every long-lived object of the application once, in a fixed order, and hands them to
// the model. Building opens no connection and shows nothing; the launch starts the model.
class AppDelegate final
{
public:
    // `preferences`: the ones the entry point already read the interface language from.
    // `browser` opens web pages (the sign-in website); the desktop's default browser without one.
    explicit AppDelegate(std::unique_ptr<PreferenceDatabase> preferences,
        std::unique_ptr<URLOpening> browser = nullptr);
    ~AppDelegate();

    AppModel &model() const { return *m_model; }
    HistoryStore &historyStore() const { return *m_historyStore; }
    MainNavigationModel &navigation() const { return *m_navigation; }

    // Brings the main window forward, at `section` when given; made on first use and kept.
    void showMainWindow(std::optional<MainSection> section = std::nullopt);

    // Shows the settings window at `destination`, or as it was left without one; made on first
    // use and kept.
    void showSettings(std::optional<SettingsDestination> destination);

    // A later start of the program handed over its URLs, or asked to come forward.
    void handleLaunchRequest(const LaunchRequest &request);
    // The URLs the desktop opened with the program, in order: the first one that is a sign-in
    // callback ends the walk and brings the main window forward; the others are ignored.
    void openURLs(const QList<QUrl> &urls);

private:
    // Platform objects the services borrow; they outlive the model.
    std::unique_ptr<PreferenceDatabase> userDefaults;
    std::unique_ptr<SecretStoring> secrets;
    std::unique_ptr<URLOpening> workspace;

    std::unique_ptr<MainNavigationModel> m_navigation;
    std::shared_ptr<HistoryStore> m_historyStore;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<SettingsPresentation> settingsPresentation;
    std::unique_ptr<SettingsWindow> settingsWindow;
};

} // namespace Quillo
