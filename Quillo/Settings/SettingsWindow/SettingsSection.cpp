/*
 * Tags widgets with a dynamic property that holds a destination's raw value, so a section can be
 * found by searching the widget tree instead of keeping pointers.
 */
#include "Settings/SettingsWindow/SettingsSection.h"

#include "Views/PageBlocks/SearchFieldToRows.h"

#include <QWidget>

namespace Quillo {

namespace {

constexpr char sectionProperty[] = "quilloSettingsSection";

} // namespace

void markSettingsSection(QWidget &section, SettingsDestination destination)
{
    // Marking again replaces the earlier destination.
    section.setProperty(sectionProperty, rawValue(destination));
}

QWidget *findSettingsSection(const QWidget &root, SettingsDestination destination)
{
    const QString raw = rawValue(destination);
    // Searches descendants only, not root itself; with duplicate marks the first match wins.
    const auto sections = root.findChildren<QWidget *>();
    for (QWidget *section : sections) {
        if (section->property(sectionProperty).toString() == raw)
            return section;
    }
    return nullptr;
}

void focusSettingsSection(QWidget &section)
{
    QWidget *control = firstTabStopIn(section);
    (control ? control : &section)->setFocus(Qt::OtherFocusReason);
}

} // namespace Quillo
