/*
 * Pairs each processing state with its lower-case UTF-16 spelling in a table built at compile
 * time.
 */
#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// The server's processing state of an uploaded record.
enum class CloudHistoryStatus { completed, failed, queued, processing };

template<>
struct RawValues<CloudHistoryStatus>
{
    using S = CloudHistoryStatus;
    // The array's length comes from the pairs listed, so a state added to the enum without one
    // still compiles.
    static constexpr std::array table {
        std::pair {S::completed, std::u16string_view {u"completed"}},
        std::pair {S::failed, std::u16string_view {u"failed"}},
        std::pair {S::queued, std::u16string_view {u"queued"}},
        std::pair {S::processing, std::u16string_view {u"processing"}},
    };
};

} // namespace Quillo
