#pragma once

#include "Platform/AccessibilityPermission.h"

#include <QByteArray>
#include <QObject>

#include <atomic>

class QDBusMessage;

namespace Quillo {

// Accessibility on an X11 desktop: the AT-SPI bus reachable with "org.a11y.Status" IsEnabled
// true (toolkits then expose their text fields), and an X display that offers XTest (posting
// keys) and XInput 2 (observing keys). The display is checked once, at construction; the AT-SPI
// status follows the bus's change signals, delivered on the thread that made the permission, so
// answering costs a load. Construction makes one round trip to the session bus.
class AtspiAccessibilityPermission final
    : public QObject
    , public AccessibilityPermission
{
    Q_OBJECT

public:
    // `displayName` names the X display; empty means there is none.
    explicit AtspiAccessibilityPermission(const QByteArray &displayName = qgetenv("DISPLAY"));
    ~AtspiAccessibilityPermission() override;

    AtspiAccessibilityPermission(const AtspiAccessibilityPermission &) = delete;
    AtspiAccessibilityPermission &operator=(const AtspiAccessibilityPermission &) = delete;

    // Any thread.
    bool isGranted() const override;
    // Sets IsEnabled, starting the AT-SPI bus if the session can.
    void request() override;

private Q_SLOTS:
    void statusPropertiesChanged(const QDBusMessage &message);

private:
    // Asks for IsEnabled again, without waiting.
    void reload();
    void ownerChanged(const QString &newOwner);

    const bool displayOffersInputExtensions;
    // Unset while the bus has no owner.
    std::atomic<bool> enabled = false;
};

} // namespace Quillo
