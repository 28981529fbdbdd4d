#pragma once

#include "Platform/Workspace.h"

#include <QList>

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

    // Records the request and answers `activatable`; what is in front stays as the test set it.
    bool activateApplication(qint64 processId) override
    {
        activations.append(processId);
        return activatable;
    }

    bool activateOtherApplication(qint64 processId) override
    {
        deactivations.append(processId);
        return activatable;
    }

    std::optional<RunningApplication> frontmost;
    bool activatable = true;
    QList<qint64> activations;
    // The process ids that gave the focus away.
    QList<qint64> deactivations;
    // Runs before each read is answered, with the number of reads so far.
    std::function<void(int)> onRead;
    int reads = 0;
};

} // namespace Quillo
