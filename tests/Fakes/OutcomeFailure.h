#pragma once

#include "Support/Result.h"

#include <optional>

namespace Quillo {

// The error of a failed outcome, nothing for a success: compares to an expected failure in one
// EXPECT_EQ whatever the outcome was.
template<typename T, typename E>
std::optional<E> failure(const Result<T, E> &outcome)
{
    if (outcome)
        return std::nullopt;
    return outcome.error();
}

} // namespace Quillo
