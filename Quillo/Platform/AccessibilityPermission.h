#pragma once

namespace Quillo {

// Whether this process may read and write other applications' text fields and observe and
// synthesize keys.
class AccessibilityPermission
{
public:
    virtual ~AccessibilityPermission() = default;

    // Answers at once from state kept current in the background; never waits for the desktop.
    virtual bool isGranted() const = 0;
    // Asks the desktop to grant it, without waiting; a grant shows up in isGranted() later.
    virtual void request() = 0;
};

} // namespace Quillo
