#pragma once

#include "Platform/AccessibleElement.h"

#include <QtGlobal>

#include <memory>

namespace Quillo {

// Which element of which application has the keyboard focus. Elements of this process are
// never reported. Main thread only.
class AccessibilityFocus
{
public:
    virtual ~AccessibilityFocus() = default;

    // The focused element of the application with that process id; none when it has none or
    // it cannot be found.
    virtual std::shared_ptr<AccessibleElement> focusedElement(qint64 processId) = 0;
    // The focused element of whichever application has the focus on the desktop.
    virtual std::shared_ptr<AccessibleElement> systemFocusedElement() = 0;
};

} // namespace Quillo
