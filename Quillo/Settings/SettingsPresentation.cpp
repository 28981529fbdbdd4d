/*
 * Turns sidebar choices and navigation requests into one shared pane state and announces it by
 * signals. A navigation passes through select, so both ways of changing the pane clear what
 * belonged to the old one.
 */
#include "Settings/SettingsPresentation.h"

#include "Support/Publish.h"

namespace Quillo {

void SettingsPresentation::select(SettingsCategory category)
{
    if (category == SettingsCategory::ai || category == m_category)
        return;
    // Cleared before the pane changes, so a listener to categoryChanged no longer finds the old
    // pane's message section or destination.
    setMessageDestination(std::nullopt);
    setDestination(std::nullopt);
    m_category = category;
    Q_EMIT categoryChanged();
}

void SettingsPresentation::navigate(SettingsDestination destination)
{
    const SettingsCategory pane = Quillo::category(destination);
    if (pane == SettingsCategory::ai)
        return;
    // select may clear the destination, so the new one is set after it. The revision grows last,
    // so its listeners read the final pane and destination.
    select(pane);
    setDestination(destination);
    ++m_navigationRevision;
    Q_EMIT navigationRevisionChanged();
}

void SettingsPresentation::setDestination(std::optional<SettingsDestination> destination)
{
    publish(*this, m_destination, destination, &SettingsPresentation::destinationChanged);
}

void SettingsPresentation::setMessageDestination(std::optional<SettingsDestination> destination)
{
    publish(*this, m_messageDestination, destination,
        &SettingsPresentation::messageDestinationChanged);
}

} // namespace Quillo
