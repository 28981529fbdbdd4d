#pragma once

namespace Quillo {

// What the model is doing while a session finishes; the voice bar shows a text for it.
enum class DictationProcessingStep {
    finalizing,
    cleaning,
    translating,
    delivering,
};

} // namespace Quillo
