#pragma once

namespace Quillo {

// A place in the settings window that a caller can open it at.
enum class SettingsDestination {
    general,
    accessibility,
    microphone,
    account,
    soniox,
    openAI,
    shortcuts,
    audio,
    askAnything,
};

} // namespace Quillo
