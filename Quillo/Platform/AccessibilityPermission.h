#pragma once

#include <QCoroTask>

namespace Quillo {

// Whether this process may read and write other applications' text fields and observe and
// synthesize keys.
class AccessibilityPermission
{
public:
    virtual ~AccessibilityPermission() = default;

    // Answers at once from state kept current in the background; never waits for the desktop.
    // Until the desktop's first answer has come it answers false.
    virtual bool isGranted() const = 0;
    // Completes on the calling thread once isGranted() follows the desktop's first answer, or
    // once the platform has given that answer up as not granted (its reading is bounded); at once
    // after that. For callers that must not take "not answered yet" for "not granted".
    virtual QCoro::Task<> firstAnswer() = 0;
    // Asks the desktop to grant it, without waiting, and reads its answer again once the desktop
    // has taken the request; a grant shows up in isGranted() later.
    virtual void request() = 0;
    // While not granted, has the desktop's answer read again, without waiting: a reading the
    // desktop left unanswered is no verdict. On the thread that made the check; a reading already
    // under way stands for this one. A grant shows up in isGranted() later.
    virtual void readAgain() = 0;
};

} // namespace Quillo
