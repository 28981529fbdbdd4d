#pragma once

#include <QProcessEnvironment>

namespace Quillo {

// A test runner hosts the process: XCTestConfigurationFilePath is set, whatever its value, even
// empty.
bool isTestHost(const QProcessEnvironment &environment);

} // namespace Quillo
