#include "AacRecordingArchiveEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace Quillo {
namespace {

constexpr int ioBufferSize = 32 * 1024;

// The encoder reports its average quantiser on standard error when it closes; only errors are
// worth printing.
void quietenLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

} // namespace

std::unique_ptr<AacRecordingArchiveEncoder> AacRecordingArchiveEncoder::open(int fileDescriptor)
{
    quietenLibraryLog();
    std::unique_ptr<AacRecordingArchiveEncoder> encoder(
        new AacRecordingArchiveEncoder(fileDescriptor));
    if (!encoder->setUp())
        return nullptr;
    return encoder;
}

AacRecordingArchiveEncoder::AacRecordingArchiveEncoder(int fileDescriptor)
    : fileDescriptor(fileDescriptor)
{ }

AacRecordingArchiveEncoder::~AacRecordingArchiveEncoder()
{
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (container)
        avformat_free_context(container);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

bool AacRecordingArchiveEncoder::setUp()
{
    // The native encoder; it takes planar float only.
    const AVCodec *aac = avcodec_find_encoder_by_name("aac");
    if (!aac)
        return false;
    if (avformat_alloc_output_context2(&container, nullptr, "ipod", nullptr) < 0)
        return false;
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    if (!buffer)
        return false;
    io = avio_alloc_context(buffer, ioBufferSize, 1, this, nullptr, &writeToFile, &seekInFile);
    if (!io) {
        av_free(buffer);
        return false;
    }
    container->pb = io;
    container->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Nothing reads the file before its index is written at the end: the muxer fills its buffer
    // and writes it whole, instead of writing every packet (16 a second) on its own.
    container->flush_packets = 0;

    stream = avformat_new_stream(container, nullptr);
    codec = avcodec_alloc_context3(aac);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!stream || !codec || !frame || !packet)
        return false;
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = sampleRate;
    av_channel_layout_default(&codec->ch_layout, 1);
    codec->bit_rate = bitRate;
    codec->profile = FF_PROFILE_AAC_LOW;
    codec->time_base = {1, sampleRate};
    // The fast coder instead of the default two-loop search: a third of the CPU time, and for
    // speech at this rate its decoded signal lies as close to the input or closer.
    if (av_opt_set(codec->priv_data, "aac_coder", "fast", 0) < 0)
        return false;
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec, aac, nullptr) < 0)
        return false;
    if (avcodec_parameters_from_context(stream->codecpar, codec) < 0)
        return false;
    stream->time_base = codec->time_base;
    if (avformat_write_header(container, nullptr) < 0)
        return false;
    headerWritten = true;
    waiting.reserve(size_t(codec->frame_size));
    return true;
}

bool AacRecordingArchiveEncoder::write(QByteArrayView pcm)
{
    const qsizetype samples = pcm.size() / 2;
    const auto *bytes = reinterpret_cast<const unsigned char *>(pcm.data());
    for (qsizetype index = 0; index < samples; ++index) {
        const auto sample
            = int16_t(uint16_t(bytes[2 * index]) | uint16_t(bytes[2 * index + 1]) << 8);
        waiting.push_back(float(sample) / 32768.0f);
        if (waiting.size() == size_t(codec->frame_size) && !encodeFrame(codec->frame_size))
            return false;
    }
    return true;
}

bool AacRecordingArchiveEncoder::finish()
{
    if (!headerWritten)
        return false;
    // The encoder takes a short last frame.
    if (!waiting.empty() && !encodeFrame(int(waiting.size())))
        return false;
    if (!drain(nullptr))
        return false;
    if (av_write_trailer(container) < 0)
        return false;
    avio_flush(io);
    return io->error >= 0;
}

bool AacRecordingArchiveEncoder::encodeFrame(int sampleCount)
{
    av_frame_unref(frame);
    frame->nb_samples = sampleCount;
    frame->format = codec->sample_fmt;
    frame->sample_rate = sampleRate;
    if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0)
        return false;
    if (av_frame_get_buffer(frame, 0) < 0)
        return false;
    std::memcpy(frame->data[0], waiting.data(), size_t(sampleCount) * sizeof(float));
    waiting.erase(waiting.begin(), waiting.begin() + sampleCount);
    frame->pts = nextTimestamp;
    nextTimestamp += sampleCount;
    return drain(frame);
}

// Hands one frame (none: the end) to the encoder and writes every packet it gives back.
bool AacRecordingArchiveEncoder::drain(const AVFrame *input)
{
    if (avcodec_send_frame(codec, input) < 0)
        return false;
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(container, packet) < 0)
            return false;
    }
}

int AacRecordingArchiveEncoder::writeToFile(void *self, uint8_t *buffer, int size)
{
    const int fd = static_cast<AacRecordingArchiveEncoder *>(self)->fileDescriptor;
    int written = 0;
    while (written < size) {
        const ssize_t result = ::write(fd, buffer + written, size_t(size - written));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        written += int(result);
    }
    return written;
}

// The MPEG-4 muxer seeks back to complete the sizes in the header once the data is written.
int64_t AacRecordingArchiveEncoder::seekInFile(void *self, int64_t offset, int whence)
{
    const int fd = static_cast<AacRecordingArchiveEncoder *>(self)->fileDescriptor;
    if (whence == AVSEEK_SIZE) {
        struct stat status
        { };
        if (::fstat(fd, &status) != 0)
            return AVERROR(errno);
        return status.st_size;
    }
    const off_t position = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

} // namespace Quillo
