#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace Quillo {

// Regroups interleaved frames that arrive in pieces of any size into blocks of exactly
// `blockFrames` frames. Used by one thread at a time; allocates only in `reset`.
class AudioBlockAssembler final
{
public:
    explicit AudioBlockAssembler(qsizetype blockFrames) : blockFrames(blockFrames) { }

    // Drops the frames waiting and takes frames of `channelCount` channels from now on.
    void reset(int channelCount)
    {
        channels = channelCount;
        filled = 0;
        block.resize(std::size_t(blockFrames * std::max(channelCount, 0)));
    }

    // Calls `onBlock(const float *block)` for every block completed by these frames; the block is
    // valid only during the call. Frames that complete no block wait for the next call.
    template<typename OnBlock>
    void append(const float *samples, qsizetype frameCount, OnBlock &&onBlock)
    {
        if (channels <= 0)
            return;
        while (frameCount > 0) {
            // Whole blocks that need no regrouping are handed on where they lie.
            if (filled == 0 && frameCount >= blockFrames) {
                onBlock(samples);
                samples += blockFrames * channels;
                frameCount -= blockFrames;
                continue;
            }
            const qsizetype taken = std::min(frameCount, blockFrames - filled);
            std::copy_n(samples, taken * channels, block.data() + filled * channels);
            filled += taken;
            samples += taken * channels;
            frameCount -= taken;
            if (filled == blockFrames) {
                filled = 0;
                onBlock(static_cast<const float *>(block.data()));
            }
        }
    }

private:
    const qsizetype blockFrames;
    int channels = 0;
    qsizetype filled = 0;
    std::vector<float> block;
};

} // namespace Quillo
