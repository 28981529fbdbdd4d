#pragma once

#include "Platform/URLOpening.h"

namespace Quillo {

// Opens URLs through the desktop's URL handlers (xdg-open and the portal, via Qt GUI).
class DesktopServicesURLOpener final : public URLOpening
{
public:
    bool openURL(const QUrl &url) override;
};

} // namespace Quillo
