#pragma once

namespace Quillo {

// The account state the model publishes.
enum class QuilloAccountStatus {
    signedOut,
    restoring,
    submitting,
    signedIn,
    expired,
};

} // namespace Quillo
