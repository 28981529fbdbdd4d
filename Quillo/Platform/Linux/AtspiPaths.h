#pragma once

namespace Quillo {

// The object path of every application's root element on the accessibility bus.
inline constexpr char atspiApplicationRootPath[] = "/org/a11y/atspi/accessible/root";

} // namespace Quillo
