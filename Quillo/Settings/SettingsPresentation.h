#pragma once

#include "Settings/SettingsDestination.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>

namespace Quillo {

// What the settings window shows: the pane, the place last asked for, and which section shows the
// model's settings message. One per process, so the pane survives the window. Each published value announces its change before the next one is written. Main thread.
class SettingsPresentation final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Never `ai`.
    SettingsCategory category() const { return m_category; }
    std::optional<SettingsDestination> destination() const { return m_destination; }
    // Grows by one per accepted navigation, so a repeated request for the same place is seen.
    std::int64_t navigationRevision() const { return m_navigationRevision; }
    std::optional<SettingsDestination> messageDestination() const { return m_messageDestination; }
    // The vertical scroll offset last seen in each pane, kept by the panes' scroll areas; not
    // published.
    std::map<SettingsCategory, int> &scrollOffsets() { return m_scrollOffsets; }

    // A sidebar choice. `ai` and the pane already shown change nothing; another pane clears the
    // message section and the destination.
    void select(SettingsCategory category);
    // Shows the destination's pane and the destination; refused for the Ask pane's destinations.
    void navigate(SettingsDestination destination);
    void setDestination(std::optional<SettingsDestination> destination);
    void setMessageDestination(std::optional<SettingsDestination> destination);

Q_SIGNALS:
    void categoryChanged();
    void destinationChanged();
    void navigationRevisionChanged();
    void messageDestinationChanged();

private:
    SettingsCategory m_category = SettingsCategory::general;
    std::optional<SettingsDestination> m_destination;
    std::int64_t m_navigationRevision = 0;
    std::optional<SettingsDestination> m_messageDestination;
    std::map<SettingsCategory, int> m_scrollOffsets;
};

} // namespace Quillo
