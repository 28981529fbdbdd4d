#include "Settings/SettingsWindow/SettingsSection.h"

#include <QWidget>

namespace Quillo {

namespace {

constexpr char sectionProperty[] = "quilloSettingsSection";

} // namespace

void markSettingsSection(QWidget &section, SettingsDestination destination)
{
    section.setProperty(sectionProperty, rawValue(destination));
    section.setFocusPolicy(Qt::TabFocus);
}

QWidget *findSettingsSection(const QWidget &root, SettingsDestination destination)
{
    const QString raw = rawValue(destination);
    const auto sections = root.findChildren<QWidget *>();
    for (QWidget *section : sections) {
        if (section->property(sectionProperty).toString() == raw)
            return section;
    }
    return nullptr;
}

} // namespace Quillo
