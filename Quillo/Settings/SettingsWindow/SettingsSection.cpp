#include "Settings/SettingsWindow/SettingsSection.h"

#include <QWidget>

namespace Quillo {

namespace {

constexpr char sectionProperty[] = "quilloSettingsSection";

} // namespace

void markSettingsSection(QWidget &section, SettingsDestination destination)
{
    section.setProperty(sectionProperty, rawValue(destination));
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

void focusSettingsSection(QWidget &section)
{
    for (QWidget *next = section.nextInFocusChain(); next != &section;
         next = next->nextInFocusChain()) {
        if (section.isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled()
            && next->isVisibleTo(&section)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    section.setFocus(Qt::OtherFocusReason);
}

} // namespace Quillo
