#pragma once

#include "MainWindow/Navigation/MainSection.h"
#include "Settings/SettingsDestination.h"

#include <QObject>

#include <functional>
#include <optional>

namespace Quillo {

// The main window's selected page and the commands that open the settings, help and feedback
// windows. One per process, made before the window and kept when it closes, so the page survives
// closing the window and every change of the account. Main thread.
class MainNavigationModel final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    MainSection selection() const { return m_selection; }
    void setSelection(MainSection section);

    // The application installs these at launch; each does nothing before. Replacing one
    // announces nothing. No destination shows the settings where they are.
    std::function<void(std::optional<SettingsDestination> destination)> openSettings
        = [](std::optional<SettingsDestination>) {};
    std::function<void()> openHelp = [] {};
    std::function<void()> openFeedback = [] {};

Q_SIGNALS:
    void selectionChanged();

private:
    MainSection m_selection = MainSection::home;
};

} // namespace Quillo
