#pragma once

#include <QString>

namespace Quillo {

// Opens the system's settings where the user grants a permission. The anchors are
// "Privacy_Accessibility", "Privacy_Microphone" and "Privacy_Contacts".
class PrivacySettingsOpening
{
public:
    virtual ~PrivacySettingsOpening() = default;

    // Does nothing when the system has no settings for that anchor; whether they opened is not
    // reported.
    virtual void openPrivacySettings(const QString &anchor) = 0;
};

} // namespace Quillo
