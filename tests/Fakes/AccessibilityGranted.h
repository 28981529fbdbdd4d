#pragma once

#include "Fakes/EventLoop.h"
#include "Platform/AccessibilityPermission.h"

namespace Quillo {

// Waits, as the model's permission poll does, until the desktop says accessibility is granted:
// a reading a busy bus left unanswered is read again. Whether it was granted within the hang
// limit.
inline bool accessibilityGrantedOnceAnswered(AccessibilityPermission &permission)
{
    return processEventsUntil([&] {
        permission.readAgain();
        return permission.isGranted();
    });
}

} // namespace Quillo
