#pragma once

// Boolean cells of test tables, which read better than true and false in a row of them.
namespace Quillo {

inline constexpr bool yes = true;
inline constexpr bool no = false;

} // namespace Quillo
