#pragma once

#include "Platform/PrivacySettingsOpening.h"

#include <QStringList>

namespace Quillo {

// Records the settings anchors it was asked to open.
class FakePrivacySettingsOpener final : public PrivacySettingsOpening
{
public:
    void openPrivacySettings(const QString &anchor) override { opened.append(anchor); }

    QStringList opened;
};

} // namespace Quillo
