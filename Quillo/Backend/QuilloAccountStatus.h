#pragma once

namespace Quillo {

// The state of the account the application shows.
enum class QuilloAccountStatus {
    signedOut,
    restoring,
    submitting,
    signedIn,
    expired,
};

} // namespace Quillo
