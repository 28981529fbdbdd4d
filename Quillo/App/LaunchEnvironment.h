#pragma once

#include <QProcessEnvironment>

namespace Quillo {

// A test runner hosts the process: no model is built and no preference is read. The key counts
// whatever its value, even empty.
bool isTestHost(const QProcessEnvironment &environment);

// Whether global shortcuts may be monitored: not in a test host, and not when
// QUILLO_DISABLE_GLOBAL_HOTKEYS is exactly "1".
bool hotKeyMonitoringAllowed(const QProcessEnvironment &environment);

} // namespace Quillo
