#pragma once

#include "Platform/AccessibilityPermission.h"

namespace Quillo {

// Accessibility as a plain value. A request counts, and grants only when told to.
class FakeAccessibilityPermission final : public AccessibilityPermission
{
public:
    bool isGranted() const override { return granted; }
    void request() override
    {
        ++requests;
        if (requestGrants)
            granted = true;
    }

    bool granted = false;
    bool requestGrants = false;
    int requests = 0;
};

} // namespace Quillo
