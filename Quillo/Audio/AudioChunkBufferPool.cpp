#include "Audio/AudioChunkBufferPool.h"

#include <atomic>

namespace Quillo {
namespace {

QByteArray newBuffer(qsizetype bytes)
{
    QByteArray buffer;
    buffer.reserve(bytes);
    return buffer;
}

} // namespace

AudioChunkBufferPool::AudioChunkBufferPool(qsizetype maximumCount) : maximumCount(maximumCount)
{
    // Never reallocated, so an acquired buffer stays where it is.
    buffers.reserve(std::size_t(maximumCount));
}

void AudioChunkBufferPool::prepare(qsizetype count, qsizetype bytes)
{
    for (QByteArray &buffer : buffers) {
        if (buffer.isDetached() && buffer.capacity() < bytes)
            buffer.reserve(bytes);
    }
    while (size() < std::min(count, maximumCount))
        buffers.push_back(newBuffer(bytes));
}

QByteArray &AudioChunkBufferPool::acquire(qsizetype byteCount)
{
    for (std::size_t tried = 0; tried < buffers.size(); ++tried) {
        QByteArray &buffer = buffers[next];
        next = (next + 1) % buffers.size();
        if (!buffer.isDetached())
            continue;
        // Pairs with the release of the last other holder's reference: its reads of the old
        // bytes happen before our writes.
        std::atomic_thread_fence(std::memory_order_acquire);
        buffer.resize(byteCount);
        return buffer;
    }
    if (size() < maximumCount) {
        buffers.push_back(newBuffer(byteCount));
        buffers.back().resize(byteCount);
        return buffers.back();
    }
    spare = QByteArray(byteCount, Qt::Uninitialized);
    return spare;
}

} // namespace Quillo
