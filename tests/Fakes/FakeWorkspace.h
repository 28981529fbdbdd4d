#pragma once

#include "Platform/Workspace.h"

#include <functional>

namespace Quillo {

// The application in front, as the test sets it.
class FakeWorkspace final : public Workspace
{
public:
    std::optional<RunningApplication> frontmostApplication() override
    {
        ++reads;
        if (onRead)
            onRead(reads);
        return frontmost;
    }

    std::optional<RunningApplication> frontmost;
    // Runs before each read is answered, with the number of reads so far.
    std::function<void(int)> onRead;
    int reads = 0;
};

} // namespace Quillo
