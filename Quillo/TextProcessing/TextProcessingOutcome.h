#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

enum class TextProcessingOutcome {
    // The requested processing was applied, or none was requested.
    success,
    // The backend rewrite failed; the text is the locally finalized transcript.
    cleanupFallback,
    // Only a failed history entry of a translation session carries it.
    translationFailed,
};

template<>
struct RawValues<TextProcessingOutcome>
{
    using O = TextProcessingOutcome;
    static constexpr std::array table {
        std::pair {O::success, std::u16string_view {u"success"}},
        std::pair {O::cleanupFallback, std::u16string_view {u"cleanupFallback"}},
        std::pair {O::translationFailed, std::u16string_view {u"translationFailed"}},
    };
};

} // namespace Quillo
