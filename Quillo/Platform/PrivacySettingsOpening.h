#pragma once

#include <QString>

namespace Quillo {

// Opens the system's settings where the user grants a permission. The anchors are
// "Privacy_Accessibility" and "Privacy_Microphone".
class PrivacySettingsOpening
{
public:
    virtual ~PrivacySettingsOpening() = default;

    // Does nothing when the system has no settings for that anchor; whether they opened is not
    // reported.
    virtual void openPrivacySettings(const QString &anchor) = 0;
};

} // namespace Quillo
