#pragma once

#include "Platform/MicrophoneStream.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

struct SwrContext;

namespace Quillo {

// Every chunk is 16 kHz, one channel, signed 16-bit.
inline constexpr int chunkSampleRate = 16000;

// Room for the conversion of `inputFrames` frames at `inputRate`: the exact ratio rounded up,
// plus 32 frames for what the resampler held back from earlier blocks. None when that does not
// fit a 32-bit count or the rate is not positive.
std::optional<qint32> outputFrameCapacity(double inputRate, qint64 inputFrames);

// Converts interleaved float frames of one format to 16 kHz mono signed 16-bit samples in the
// machine's (little-endian) order: the channels are averaged, then resampled. The resampler keeps
// its state from block to block, so the blocks of one recording join seamlessly. Used by one
// thread at a time; allocates only when a block is longer than any before.
class AudioBlockConverter final
{
public:
    // None when libswresample cannot convert from `input`.
    static std::unique_ptr<AudioBlockConverter> make(const MicrophoneFormat &input);
    ~AudioBlockConverter();

    AudioBlockConverter(const AudioBlockConverter &) = delete;
    AudioBlockConverter &operator=(const AudioBlockConverter &) = delete;

    const MicrophoneFormat &inputFormat() const { return input; }
    // Writes at most `capacity` samples to `output`; gives how many, or -1 on failure. What does
    // not fit stays in the resampler for the next block.
    int convert(const float *samples, int frameCount, qint16 *output, int capacity);

private:
    const float *downmixed(const float *samples, int frameCount);

    AudioBlockConverter(const MicrophoneFormat &input, SwrContext *context);

    const MicrophoneFormat input;
    SwrContext *context;
    std::vector<float> mono;
};

} // namespace Quillo
