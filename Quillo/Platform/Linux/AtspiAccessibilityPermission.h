#pragma once

#include "Platform/AccessibilityPermission.h"

#include <QByteArray>

#include <memory>

namespace Quillo {

// Accessibility on an X11 desktop: the AT-SPI bus reachable with "org.a11y.Status" IsEnabled
// true (toolkits then expose their text fields), and an X display that offers XTest (posting
// keys) and XInput 2 (observing keys). The display is checked once, at construction; the AT-SPI
// status follows the bus's change signals on a thread of its own, so answering costs nothing.
// Construction makes one round trip to the session bus.
class AtspiAccessibilityPermission final : public AccessibilityPermission
{
public:
    // `displayName` names the X display; empty means there is none.
    explicit AtspiAccessibilityPermission(const QByteArray &displayName = qgetenv("DISPLAY"));
    ~AtspiAccessibilityPermission() override;

    AtspiAccessibilityPermission(const AtspiAccessibilityPermission &) = delete;
    AtspiAccessibilityPermission &operator=(const AtspiAccessibilityPermission &) = delete;

    bool isGranted() const override;
    // Sets IsEnabled, starting the AT-SPI bus if the session can.
    void request() override;

private:
    class StatusWatcher;

    const bool displayOffersInputExtensions;
    std::unique_ptr<StatusWatcher> status;
};

} // namespace Quillo
