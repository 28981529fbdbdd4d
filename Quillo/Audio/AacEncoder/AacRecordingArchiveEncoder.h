#pragma once

#include "Audio/RecordingArchiveEncoding.h"

#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace Quillo {

// Encodes 16 kHz mono signed 16-bit PCM as AAC-LC at 48 kbit/s into an MPEG-4 audio file (.m4a),
// with FFmpeg's native encoder (its fast coder) and its "ipod" muxer. The file is a descriptor the
// caller has opened for reading and writing and keeps owning: the encoder never opens anything by
// name, so it writes exactly the file the caller made. Built into the encoder program only.
class AacRecordingArchiveEncoder final : public RecordingArchiveEncoding
{
public:
    static constexpr int sampleRate = 16000;
    static constexpr int bitRate = 48000;

    // Writes the container header. None when the encoder or the container cannot be set up.
    static std::unique_ptr<AacRecordingArchiveEncoder> open(int fileDescriptor);
    ~AacRecordingArchiveEncoder() override;

    AacRecordingArchiveEncoder(const AacRecordingArchiveEncoder &) = delete;
    AacRecordingArchiveEncoder &operator=(const AacRecordingArchiveEncoder &) = delete;

    bool write(QByteArrayView pcm) override;
    bool finish() override;

private:
    explicit AacRecordingArchiveEncoder(int fileDescriptor);
    bool setUp();
    bool encodeFrame(int sampleCount);
    bool drain(const AVFrame *frame);
    static int writeToFile(void *self, uint8_t *buffer, int size);
    static int64_t seekInFile(void *self, int64_t offset, int whence);

    const int fileDescriptor;
    AVIOContext *io = nullptr;
    AVFormatContext *container = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    // Samples waiting for a whole encoder frame, already in the encoder's planar float format.
    std::vector<float> waiting;
    int64_t nextTimestamp = 0;
    bool headerWritten = false;
};

} // namespace Quillo
