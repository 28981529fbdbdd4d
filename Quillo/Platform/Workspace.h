#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Quillo {

// An application as the desktop sees it.
struct RunningApplication
{
    qint64 processId = 0;
    // When the process started; tells a relaunched application from the one before it under a
    // reused process id.
    std::optional<QDateTime> launchDate;
    // The name to show the user.
    std::optional<QString> localizedName;

    bool operator==(const RunningApplication &) const = default;
};

// The applications of the desktop. Main thread only.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // The application whose window is active; none when no window is.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Asks for a window of the application with that process id to come to the front, without
    // waiting for it; false when the application has no window or the request could not be made.
    virtual bool activateApplication(qint64 processId) = 0;
    // Gives the focus away from process `processId`, as an application that deactivates itself
    // does: asks for the window another application showed last to come to the front, without
    // waiting for it; false when there is none or the request could not be made.
    virtual bool activateOtherApplication(qint64 processId) = 0;
};

} // namespace Quillo
