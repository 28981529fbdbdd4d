#include "Audio/AudioBlockConverter.h"

#include <bit>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace Quillo {

// Chunks are little-endian on the wire and in the archive; the samples are written as they are.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr qint64 resamplerMarginFrames = 32;

} // namespace

std::optional<qint32> outputFrameCapacity(double inputRate, qint64 inputFrames)
{
    if (!(inputRate > 0) || inputFrames < 0)
        return std::nullopt;
    const double frames = std::ceil(double(chunkSampleRate) / inputRate * double(inputFrames))
        + double(resamplerMarginFrames);
    if (!(frames <= double(std::numeric_limits<qint32>::max())))
        return std::nullopt;
    return qint32(frames);
}

std::unique_ptr<AudioBlockConverter> AudioBlockConverter::make(const MicrophoneFormat &input)
{
    // libswresample takes whole rates; a rate with a fraction is no format a server delivers.
    if (input.channelCount <= 0 || !(input.sampleRate >= 1)
        || input.sampleRate > double(std::numeric_limits<int>::max())
        || input.sampleRate != std::floor(input.sampleRate))
        return nullptr;

    // The channels are averaged here and one channel is resampled: for a stereo microphone that
    // costs about half of letting libswresample mix them.
    AVChannelLayout layout = AV_CHANNEL_LAYOUT_MONO;
    SwrContext *context = nullptr;
    if (swr_alloc_set_opts2(&context, &layout, AV_SAMPLE_FMT_S16, chunkSampleRate, &layout,
            AV_SAMPLE_FMT_FLT, int(input.sampleRate), 0, nullptr)
            < 0
        || !context || swr_init(context) < 0) {
        swr_free(&context);
        return nullptr;
    }
    return std::unique_ptr<AudioBlockConverter>(new AudioBlockConverter(input, context));
}

AudioBlockConverter::AudioBlockConverter(const MicrophoneFormat &input, SwrContext *context)
    : input(input), context(context)
{ }

AudioBlockConverter::~AudioBlockConverter()
{
    swr_free(&context);
}

int AudioBlockConverter::convert(const float *samples, int frameCount, qint16 *output, int capacity)
{
    const auto *in = reinterpret_cast<const uint8_t *>(downmixed(samples, frameCount));
    auto *out = reinterpret_cast<uint8_t *>(output);
    const int produced = swr_convert(context, &out, capacity, &in, frameCount);
    return produced < 0 ? -1 : produced;
}

const float *AudioBlockConverter::downmixed(const float *samples, int frameCount)
{
    const int channels = input.channelCount;
    if (channels == 1)
        return samples;
    if (mono.size() < std::size_t(frameCount))
        mono.resize(std::size_t(frameCount));
    const float scale = 1.0f / float(channels);
    for (int frame = 0; frame < frameCount; ++frame) {
        const float *first = samples + std::ptrdiff_t(frame) * channels;
        float sum = 0;
        for (int channel = 0; channel < channels; ++channel)
            sum += first[channel];
        mono[std::size_t(frame)] = sum * scale;
    }
    return mono.data();
}

} // namespace Quillo
