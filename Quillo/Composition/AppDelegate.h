#pragma once

#include "MainWindow/MainSection.h"

#include <memory>
#include <optional>

namespace Quillo {

class AppModel;
class HistoryStore;
class MainNavigationModel;
class MainWindow;
class PreferenceDatabase;
class SecretStoring;
class URLOpening;

// Builds every long-lived object of the application once, in a fixed order, and hands them to
// the model. Building opens no connection and shows nothing; the launch starts the model.
class AppDelegate final
{
public:
    // `preferences`: the ones the entry point already read the interface language from.
    explicit AppDelegate(std::unique_ptr<PreferenceDatabase> preferences);
    ~AppDelegate();

    AppModel &model() const { return *m_model; }
    HistoryStore &historyStore() const { return *m_historyStore; }
    MainNavigationModel &navigation() const { return *m_navigation; }

    // Brings the main window forward, at `section` when given; made on first use and kept.
    void showMainWindow(std::optional<MainSection> section = std::nullopt);

private:
    // Platform objects the services borrow; they outlive the model.
    std::unique_ptr<PreferenceDatabase> userDefaults;
    std::unique_ptr<SecretStoring> secrets;
    std::unique_ptr<URLOpening> workspace;

    std::unique_ptr<MainNavigationModel> m_navigation;
    std::shared_ptr<HistoryStore> m_historyStore;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace Quillo
