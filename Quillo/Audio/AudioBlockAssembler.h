#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace Quillo {

// Regroups mono 16-bit samples that arrive in pieces of any size into blocks of exactly
// `blockLength` samples. Used by one thread at a time; allocates only in `reset`.
class AudioBlockAssembler final
{
public:
    // Drops the samples waiting and makes blocks of `length` samples from now on.
    void reset(qsizetype length)
    {
        blockLength = std::max(length, qsizetype(0));
        filled = 0;
        block.resize(std::size_t(blockLength));
    }

    qsizetype length() const { return blockLength; }

    // Calls `onBlock(const qint16 *block)` for every block completed by these samples; the block
    // is valid only during the call. Samples that complete no block wait for the next call.
    template<typename OnBlock>
    void append(const qint16 *samples, qsizetype count, OnBlock &&onBlock)
    {
        if (blockLength <= 0)
            return;
        while (count > 0) {
            // Whole blocks that need no regrouping are handed on where they lie.
            if (filled == 0 && count >= blockLength) {
                onBlock(samples);
                samples += blockLength;
                count -= blockLength;
                continue;
            }
            const qsizetype taken = std::min(count, blockLength - filled);
            std::copy_n(samples, taken, block.data() + filled);
            filled += taken;
            samples += taken;
            count -= taken;
            if (filled == blockLength) {
                filled = 0;
                onBlock(static_cast<const qint16 *>(block.data()));
            }
        }
    }

private:
    qsizetype blockLength = 0;
    qsizetype filled = 0;
    std::vector<qint16> block;
};

} // namespace Quillo
