#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// Why a dictation failed, as its history entry tells the server ("safe_error"); absence is the
// empty code.
enum class HistorySafeError {
    noSpeech,
    speechUnavailable,
    processingFailed,
    audioUnavailable,
    retryFailed,
};

template<>
struct RawValues<HistorySafeError>
{
    using E = HistorySafeError;
    static constexpr std::array table {
        std::pair {E::noSpeech, std::u16string_view {u"no_speech"}},
        std::pair {E::speechUnavailable, std::u16string_view {u"speech_unavailable"}},
        std::pair {E::processingFailed, std::u16string_view {u"processing_failed"}},
        std::pair {E::audioUnavailable, std::u16string_view {u"audio_unavailable"}},
        std::pair {E::retryFailed, std::u16string_view {u"retry_failed"}},
    };
};

} // namespace Quillo
