#pragma once

#include "Platform/PanelDesktop.h"

namespace Quillo {

// A desktop that composites or not, as the test says, and counts the windows it was asked to
// keep on every desktop.
class FakePanelDesktop final : public PanelDesktop
{
public:
    bool isCompositing() const override { return compositing; }
    void keepOnAllDesktops(QWindow &) override { ++keptOnAllDesktops; }

    bool compositing = true;
    int keptOnAllDesktops = 0;
};

} // namespace Quillo
