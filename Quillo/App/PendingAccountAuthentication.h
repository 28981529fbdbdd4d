#pragma once

#include "Backend/QuilloAuthenticationProof.h"
#include "Backend/QuilloAuthenticationTransaction.h"

namespace Quillo {

// A browser sign-in waiting for its callback. Held in memory only, from the transaction's
// creation until the sign-in completes, fails or is abandoned; the proof is secret.
struct PendingAccountAuthentication
{
    QuilloAuthenticationTransaction transaction;
    QuilloAuthenticationProof proof;

    bool operator==(const PendingAccountAuthentication &) const = default;
};

} // namespace Quillo
