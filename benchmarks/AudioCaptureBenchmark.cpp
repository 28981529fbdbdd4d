// The capture path's cost per 2048-frame block, and what it allocates once running.
//
// Every allocation of the process goes through the malloc family replaced below (operator new and
// Qt's containers end there), so the count covers the whole path: regrouping, level, the chunk's
// bytes and the hand-over to the handler. The sound server delivers 16 kHz mono samples, in
// 40 ms pieces; the device's rate sets only the block length.

#include "BenchmarkTiming.h"

#include "Audio/AudioCaptureService.h"
#include "Audio/AudioLevel.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

std::atomic<bool> counting = false;
std::atomic<long> allocations = 0;

void *counted(void *pointer)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    return pointer;
}

} // namespace

extern "C" {

void *malloc(size_t size) noexcept
{
    return counted(__libc_malloc(size));
}

void *calloc(size_t count, size_t size) noexcept
{
    return counted(__libc_calloc(count, size));
}

void *realloc(void *pointer, size_t size) noexcept
{
    return counted(__libc_realloc(pointer, size));
}

void free(void *pointer) noexcept
{
    __libc_free(pointer);
}

int posix_memalign(void **result, size_t alignment, size_t size) noexcept
{
    void *pointer = counted(__libc_memalign(alignment, size));
    if (!pointer)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void *aligned_alloc(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}

void *memalign(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}

} // extern "C"

using namespace Quillo;

namespace {

constexpr qsizetype blockFrames = AudioCaptureService::blockFrameCount;

// Frames handed over on the calling thread, as the sound server's thread would.
class BenchmarkMicrophone final : public MicrophoneStream
{
public:
    explicit BenchmarkMicrophone(MicrophoneFormat format) : format(format) { }

    Result<MicrophoneFormat, AudioCaptureError> selectDevice(std::optional<AudioDeviceID>) override
    {
        return format;
    }
    std::optional<AudioEngineError> prepare() override { return std::nullopt; }
    std::optional<AudioEngineError> start(FramesHandler next, std::chrono::microseconds) override
    {
        handler = std::move(next);
        return std::nullopt;
    }
    QCoro::Task<Result<Opening, AudioCaptureFailure>> requestStart(std::optional<AudioDeviceID>,
        std::optional<MicrophoneFormat> expected, FramesHandler next,
        std::chrono::microseconds interval) override
    {
        if (expected != format)
            co_return Opening {format, false};
        (void)start(std::move(next), interval);
        co_return Opening {format, true};
    }
    void stop() override { handler = {}; }
    std::optional<AudioDeviceID> currentDeviceID() const override { return 1; }

    void deliver(const qint16 *samples, qsizetype count) { handler(samples, count); }

private:
    const MicrophoneFormat format;
    FramesHandler handler;
};

QCoro::Task<> keepOutcome(QCoro::Task<std::optional<AudioCaptureFailure>> start,
    std::optional<std::optional<AudioCaptureFailure>> &outcome)
{
    outcome = co_await std::move(start);
}

// The benchmark's microphone answers at once, so the start has ended when its call returns.
std::optional<AudioCaptureFailure> startAtOnce(
    AudioCaptureService &service, const AudioChunkHandler &handler)
{
    std::optional<std::optional<AudioCaptureFailure>> outcome;
    keepOutcome(service.start(handler), outcome);
    return outcome.value_or(AudioCaptureError::unavailableInput());
}

std::vector<qint16> speechLike(qsizetype count)
{
    std::vector<qint16> samples(static_cast<std::size_t>(count));
    for (qsizetype index = 0; index < count; ++index) {
        const double t = double(index) / capturedSampleRate;
        samples[std::size_t(index)] = qint16(32767
            * (0.3 * std::sin(2 * std::numbers::pi * 220 * t)
                + 0.1 * std::sin(2 * std::numbers::pi * 1900 * t)));
    }
    return samples;
}

// Microseconds of this thread's CPU time per block since `startedAt`.
double microsecondsPerBlock(std::chrono::nanoseconds startedAt, int blocks)
{
    return std::chrono::duration<double, std::micro>(threadCpuTime() - startedAt).count() / blocks;
}

// The whole capture path, fed in 40 ms pieces, with a handler that keeps the last few chunks
// the way posted tasks and the speech client's queue do.
void benchmarkCapturePath(const MicrophoneFormat &format)
{
    constexpr int warmUpBlocks = 200;
    constexpr int measuredBlocks = 20000;
    constexpr std::size_t chunksInFlight = 4;
    const qsizetype piece = capturedSampleRate / 25;
    const qsizetype block = *AudioCaptureService::chunkSampleCount(format);
    const auto input = speechLike(block * 4);

    auto owned = std::make_unique<BenchmarkMicrophone>(format);
    BenchmarkMicrophone &microphone = *owned;
    AudioCaptureService service(std::move(owned));
    std::vector<QByteArray> inFlight(chunksInFlight);
    std::size_t next = 0;
    long chunks = 0;
    const AudioChunkHandler keep = [&](const AudioChunk &chunk) {
        inFlight[next] = chunk.pcm;
        next = (next + 1) % chunksInFlight;
        ++chunks;
    };
    if (startAtOnce(service, keep)) {
        std::printf("  capture could not start\n");
        return;
    }

    qsizetype offset = 0;
    const auto feed = [&](qsizetype samples) {
        while (samples > 0) {
            const qsizetype available = std::min(piece, qsizetype(input.size()) - offset);
            const qsizetype taken = std::min(available, samples);
            microphone.deliver(input.data() + offset, taken);
            offset = (offset + taken) % qsizetype(input.size());
            samples -= taken;
        }
    };
    feed(warmUpBlocks * block);

    const long chunksBefore = chunks;
    allocations = 0;
    counting = true;
    const std::chrono::nanoseconds startedAt = threadCpuTime();
    feed(measuredBlocks * block);
    const double perBlock = microsecondsPerBlock(startedAt, measuredBlocks);
    counting = false;
    service.stop();

    std::printf("  capture path      %6.0f Hz %d ch: %6.2f us CPU per block, %ld allocations "
                "in %ld blocks\n",
        format.sampleRate, format.channelCount, perBlock, allocations.load(),
        chunks - chunksBefore);
}

// The counter sees what the path would allocate: one operator new and one QByteArray here.
long calibrationCount()
{
    allocations = 0;
    counting = true;
    auto *number = new int(1);
    QByteArray bytes(100, 'x');
    counting = false;
    delete number;
    return allocations.load();
}

} // namespace

int main()
{
    const MicrophoneFormat formats[] = {{48000, 1}, {44100, 2}, {16000, 1}};
    std::printf("Audio capture, per %lld-frame block (target: under 20 us; no allocations once "
                "running)\n",
        static_cast<long long>(blockFrames));
    std::printf("  allocation counter: %ld of 2 test allocations seen\n", calibrationCount());
    for (const MicrophoneFormat &format : formats)
        benchmarkCapturePath(format);
    return 0;
}
