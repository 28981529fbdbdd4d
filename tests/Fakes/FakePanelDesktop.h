#pragma once

#include "Platform/PanelDesktop.h"

namespace Quillo {

// A desktop that composites or not, as the test says, and counts the windows it was asked to
// keep on every desktop. It frames no window: frameChanged comes when the test emits it.
class FakePanelDesktop final : public PanelDesktop
{
public:
    bool isCompositing() const override { return compositing; }
    void keepOnAllDesktops(QWindow &) override { ++keptOnAllDesktops; }
    void followFrame(QWindow &) override { }

    bool compositing = true;
    int keptOnAllDesktops = 0;
};

} // namespace Quillo
