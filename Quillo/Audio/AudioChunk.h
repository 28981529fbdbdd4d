#pragma once

#include <QByteArray>

#include <functional>

namespace Quillo {

// One converted capture block: 16 kHz mono signed 16-bit little-endian PCM, never empty, with
// the loudness of the block before conversion.
struct AudioChunk
{
    QByteArray pcm;
    // 0 (-52 dBFS or quieter) to 1 (full scale), linear in decibels in between.
    double level = 0;

    bool operator==(const AudioChunk &) const = default;
};

// Receives every chunk on the capture thread. It must return quickly and never wait: whatever it
// hands to main-thread state it posts there itself.
using AudioChunkHandler = std::function<void(const AudioChunk &chunk)>;

} // namespace Quillo
