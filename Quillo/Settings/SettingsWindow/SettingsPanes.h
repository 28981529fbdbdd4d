#pragma once

#include "Settings/SettingsCategory.h"

class QWidget;

namespace Quillo {

class AccessibilityPermission;
class AppModel;
class AudioInputDeviceManaging;
class KeyEventTranslating;
class HistoryStore;
class PrivacySettingsOpening;
class SettingsPresentation;

// Makes the content of each settings pane, under its title: the one place that knows which view
// each category shows, in which card, and which section each destination names.
class SettingsPanes final
{
public:
    SettingsPanes(AppModel &model, SettingsPresentation &presentation,
        AccessibilityPermission &accessibility, PrivacySettingsOpening &privacySettings,
        KeyEventTranslating &keys, HistoryStore &history, AudioInputDeviceManaging &inputDevices);

    QWidget *make(SettingsCategory category, QWidget *parent) const;

private:
    QWidget *makeShortcuts(QWidget *parent) const;

    AppModel &model;
    SettingsPresentation &presentation;
    AccessibilityPermission &accessibility;
    PrivacySettingsOpening &privacySettings;
    KeyEventTranslating &keys;
    HistoryStore &history;
    AudioInputDeviceManaging &inputDevices;
};

} // namespace Quillo
