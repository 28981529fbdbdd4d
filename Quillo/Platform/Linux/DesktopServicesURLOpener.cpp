/*
 * Passes the URL to QDesktopServices and returns its answer unchanged.
 */
#include "Platform/Linux/DesktopServicesURLOpener.h"

#include <QDesktopServices>

namespace Quillo {

bool DesktopServicesURLOpener::openURL(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace Quillo
