#pragma once

namespace Quillo {

// What the running voice session will do with its words.
enum class DictationSessionKind {
    // Dictation or translation: the text goes into the focused field.
    dictation,
    // Ask: the words are an instruction about the selected text.
    askAnything,
};

} // namespace Quillo
