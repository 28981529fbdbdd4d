#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace Quillo {

// The states of AtspiStateType that tests read, by their numbers on the bus.
enum class AccessibilityBusState : uint {
    checked = 4,
    collapsed = 5,
    expandable = 9,
    expanded = 10,
    focused = 12,
    selectable = 22,
    selected = 23,
};

// One element of this process's accessibility tree as the AT-SPI bus shows it to a screen
// reader.
struct AccessibilityBusNode
{
    QString roleName;
    QString name;
    QString description;
    // The names of the elements that label this one (its "labelled-by" relation).
    QStringList labelledBy;
    bool focused = false;
    // The state set, one bit per AtspiStateType.
    quint64 states = 0;
    QList<AccessibilityBusNode> children;

    bool has(AccessibilityBusState state) const { return states & (quint64(1) << uint(state)); }

    // This element and those below it, depth first.
    QList<const AccessibilityBusNode *> all() const;
};

// This process's application element on the accessibility bus, and the connection to that bus
// that reaches it.
struct OwnAccessibilityApplication
{
    QString connectionName;
    QString service;
    QString path;
};

// The (service, path) of each object an AT-SPI reply's array of references names (GetChildren's
// answer, the registry's applications).
QList<std::pair<QString, QString>> accessibilityReferences(const QVariant &value);

// Waits until the registry lists this process; none when the bus cannot be reached.
std::optional<OwnAccessibilityApplication> findOwnAccessibilityApplication();

// Reads this process's tree over the AT-SPI bus, with asynchronous calls answered by its own
// event loop meanwhile (the toolkit's bridge answers there), as a screen reader would read it.
// None when the bus or the application cannot be reached.
std::optional<AccessibilityBusNode> readOwnAccessibilityTree();

} // namespace Quillo
