/*
 * Detects a hosting test runner by the presence of one environment variable.
 */
#include "Support/TestHost.h"

using namespace Qt::StringLiterals;

namespace Quillo {

bool isTestHost(const QProcessEnvironment &environment)
{
    return environment.contains(u"XCTestConfigurationFilePath"_s);
}

} // namespace Quillo
