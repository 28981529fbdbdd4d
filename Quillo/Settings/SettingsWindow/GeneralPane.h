#pragma once

#include <QWidget>

namespace Quillo {

class AccessibilityPermission;
class AppModel;
class PermissionRow;
class PrivacySettingsOpening;

// The general settings: the interface-language row, the Accessibility and microphone permissions
// with the buttons that get them granted, and about the program (its mark, name and version).
class GeneralPane final : public QWidget
{
    Q_OBJECT

public:
    GeneralPane(AppModel &model, AccessibilityPermission &accessibility,
        PrivacySettingsOpening &privacySettings, QWidget *parent = nullptr);

private:
    QWidget *makePermissions();
    QWidget *makeAbout();
    void showPermissions();
    void requestAccessibility();

    AppModel &model;
    AccessibilityPermission &accessibility;
    PrivacySettingsOpening &privacySettings;
    PermissionRow *accessibilityRow = nullptr;
    PermissionRow *microphoneRow = nullptr;
};

} // namespace Quillo
