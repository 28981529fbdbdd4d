#pragma once

#include "Backend/QuilloAccountSession.h"

#include <optional>

namespace Quillo {

// The history store as the account flows see it: it follows every account change.
class HistorySessionUpdating
{
public:
    virtual ~HistorySessionUpdating() = default;

    // Switches to the given account's history, or to none when signed out. Never fails.
    virtual void updateSession(const std::optional<QuilloAccountSession> &session) = 0;
    // Deletes the uploads still queued for the account held, after the server deleted the
    // account; a failure is ignored.
    virtual void removeAccountUploads() = 0;
};

} // namespace Quillo
