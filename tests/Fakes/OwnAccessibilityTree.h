#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Quillo {

// One element of this process's accessibility tree as the AT-SPI bus shows it to a screen
// reader.
struct AccessibilityBusNode
{
    QString roleName;
    QString name;
    QString description;
    bool focused = false;
    QList<AccessibilityBusNode> children;

    // This element and those below it, depth first.
    QList<const AccessibilityBusNode *> all() const;
};

// Reads this process's tree over the AT-SPI bus, with asynchronous calls answered by its own
// event loop meanwhile (the toolkit's bridge answers there), as a screen reader would read it.
// None when the bus or the application cannot be reached.
std::optional<AccessibilityBusNode> readOwnAccessibilityTree();

} // namespace Quillo
