#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// What happens to other applications' audio while the user dictates.
enum class SystemAudioBehavior {
    unchanged,
    duck,
    mute,
};

template<>
struct RawValues<SystemAudioBehavior>
{
    static constexpr std::array table {
        std::pair {SystemAudioBehavior::unchanged, std::u16string_view {u"unchanged"}},
        std::pair {SystemAudioBehavior::duck, std::u16string_view {u"duck"}},
        std::pair {SystemAudioBehavior::mute, std::u16string_view {u"mute"}},
    };
};

} // namespace Quillo
