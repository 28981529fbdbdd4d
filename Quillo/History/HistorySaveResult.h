#pragma once

namespace Quillo {

// What became of the history entry of one delivered dictation.
enum class HistorySaveResult {
    // Stored on disk, or queued on disk for upload.
    persisted,
    // Saved into a store without a file; lost when the program quits.
    memoryOnly,
    // Saving failed; the history store shows why.
    failed,
    // Nothing to keep, storage off, already attempted for the session, or history unavailable.
    ignored,
};

} // namespace Quillo
