#pragma once

#include "Settings/SettingsCategory.h"

#include <QWidget>

#include <map>

class QVBoxLayout;

namespace Quillo {

class MainPageHeader;
class SettingsPresentation;
class SidebarToolButton;

// The settings window in its least form: the sidebar of panes, and the chosen pane's title.
// Follows the one SettingsPresentation, so the pane survives closing the window.
class SettingsWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindow(SettingsPresentation &presentation, QWidget *parent = nullptr);

    // Brings the window forward.
    void present();

private:
    void showCategory();
    void localize();

    SettingsPresentation &presentation;
    std::map<SettingsCategory, SidebarToolButton *> categoryButtons;
    MainPageHeader *header;
};

} // namespace Quillo
