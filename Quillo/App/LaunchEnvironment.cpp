/*
 * Decides from the given process environment whether hot keys may be monitored; an unset variable
 * allows them.
 */
#include "App/LaunchEnvironment.h"

using namespace Qt::StringLiterals;

namespace Quillo {

bool hotKeyMonitoringAllowed(const QProcessEnvironment &environment)
{
    if (isTestHost(environment))
        return false;
    return environment.value(u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s) != u"1";
}

} // namespace Quillo
