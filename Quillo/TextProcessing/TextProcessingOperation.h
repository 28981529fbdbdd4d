#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// What was done to the text of a session; stored with every history entry.
enum class TextProcessingOperation {
    original,
    correction,
    cleanup,
    translation,
    // Never produced here; accepted in stored or received metadata.
    cleanupAndTranslation,
};

template<>
struct RawValues<TextProcessingOperation>
{
    using O = TextProcessingOperation;
    static constexpr std::array table {
        std::pair {O::original, std::u16string_view {u"original"}},
        std::pair {O::correction, std::u16string_view {u"correction"}},
        std::pair {O::cleanup, std::u16string_view {u"cleanup"}},
        std::pair {O::translation, std::u16string_view {u"translation"}},
        std::pair {O::cleanupAndTranslation, std::u16string_view {u"cleanupAndTranslation"}},
    };
};

bool isTranslation(TextProcessingOperation operation);

} // namespace Quillo
