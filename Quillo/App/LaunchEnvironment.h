#pragma once

#include "Support/TestHost.h"

#include <QProcessEnvironment>

namespace Quillo {

// In a test host (isTestHost) no model is built and no preference is read.

// Whether global shortcuts may be monitored: not in a test host, and not when
// QUILLO_DISABLE_GLOBAL_HOTKEYS is exactly "1".
bool hotKeyMonitoringAllowed(const QProcessEnvironment &environment);

} // namespace Quillo
