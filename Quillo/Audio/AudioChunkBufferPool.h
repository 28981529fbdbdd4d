#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace Quillo {

// The byte buffers of the chunks. A chunk's bytes are shared with whoever keeps them (the speech
// client's queue, a posted task); a buffer goes back into use as soon as the pool holds its only
// reference, so the steady state of capture allocates nothing. Used by one thread at a time;
// the other holders may let go from any thread.
class AudioChunkBufferPool final
{
public:
    // At most `maximumCount` buffers are kept; past that, a busy pool lends a fresh one.
    explicit AudioChunkBufferPool(qsizetype maximumCount);

    // Makes `count` buffers (at most the maximum) with room for `bytes` each ready in advance.
    void prepare(qsizetype count, qsizetype bytes);
    // A buffer of `byteCount` bytes that nobody else holds, with unspecified contents. It stays
    // the pool's; share it by copying the QByteArray. Valid until the next `acquire`.
    QByteArray &acquire(qsizetype byteCount);

private:
    qsizetype size() const { return qsizetype(buffers.size()); }

    const qsizetype maximumCount;
    std::vector<QByteArray> buffers;
    QByteArray spare;
    std::size_t next = 0;
};

} // namespace Quillo
