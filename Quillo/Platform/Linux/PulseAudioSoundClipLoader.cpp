#include "Platform/Linux/PulseAudioSoundClipLoader.h"

#include <QFile>
#include <QtEndian>

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <optional>

using namespace std::chrono_literals;

namespace Quillo {
namespace {

// Cues are short; anything larger is not one of ours.
constexpr qint64 largestFile = 4 * 1024 * 1024;
// The latency the playback stream asks for, and gets: the server lowers its output's buffer to
// it. The last sample is heard about this long after the clip's own length, so the end of a
// cue, which the recording waits for, is reported that soon.
constexpr std::chrono::milliseconds outputLatency = 20ms;
// A local server accepts a connection within milliseconds; a cue that cannot start soon is
// better left out than waited for.
constexpr std::chrono::milliseconds connectionTimeout = 250ms;

struct PcmWave
{
    pa_sample_spec format {};
    QByteArray samples;
};

// A RIFF WAVE file with 8- or 16-bit integer PCM samples; none for anything else.
std::optional<PcmWave> readPcmWave(QByteArrayView file)
{
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(file.data() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(file.data() + at); };
    if (file.size() < 12 || file.first(4) != "RIFF" || file.sliced(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<pa_sample_spec> format;
    for (qsizetype chunk = 12; chunk + 8 <= file.size();) {
        const QByteArrayView id = file.sliced(chunk, 4);
        const quint32 size = u32(chunk + 4);
        const qsizetype body = chunk + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > file.size() || u16(body) != 1)
                return std::nullopt;
            const quint16 bits = u16(body + 14);
            pa_sample_spec spec {};
            spec.format = bits == 16 ? PA_SAMPLE_S16LE
                : bits == 8          ? PA_SAMPLE_U8
                                     : PA_SAMPLE_INVALID;
            spec.rate = u32(body + 4);
            spec.channels = quint8(std::min<quint16>(u16(body + 2), 255));
            if (!pa_sample_spec_valid(&spec))
                return std::nullopt;
            format = spec;
        } else if (id == "data") {
            if (!format || size == 0 || body + qsizetype(size) > file.size()
                || size % pa_frame_size(&*format) != 0)
                return std::nullopt;
            return PcmWave {*format, file.sliced(body, size).toByteArray()};
        }
        chunk = body + qsizetype(size) + (size % 2);
    }
    return std::nullopt;
}

// Everything but construction runs on the main thread; the stream's callbacks run on libpulse's
// thread. Both touch `stream` and `draining` only with the loop locked.
class PulseAudioSoundClip final : public SoundClip
{
public:
    PulseAudioSoundClip(std::shared_ptr<PulseAudioConnection> connection, PcmWave wave)
        : connection(std::move(connection)), wave(std::move(wave))
    { }

    ~PulseAudioSoundClip() override { stop(); }

    std::chrono::milliseconds duration() const override
    {
        const auto length = std::chrono::microseconds(
            pa_bytes_to_usec(uint64_t(wave.samples.size()), &wave.format));
        return std::chrono::ceil<std::chrono::milliseconds>(length) + outputLatency;
    }

    // Waits for the server only while the connection is being made, and briefly; the samples go
    // out once the stream is ready.
    bool start() override
    {
        stop();
        const PulseAudioConnection::ReadyLock lock(*connection, connectionTimeout);
        pa_context *context = lock.context();
        if (!context)
            return false;
        pa_proplist *properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
        stream = pa_stream_new_with_proplist(
            context, "Quillo start sound", &wave.format, nullptr, properties);
        pa_proplist_free(properties);
        if (!stream)
            return false;
        pa_stream_set_state_callback(stream, &streamStateChanged, this);
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(pa_usec_to_bytes(
            pa_usec_t(std::chrono::microseconds(outputLatency).count()), &wave.format));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        if (pa_stream_connect_playback(
                stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
            < 0) {
            dropStream();
            return false;
        }
        return true;
    }

    void stop() override
    {
        const PulseAudioConnection::Lock lock(*connection);
        dropStream();
    }

private:
    static void streamStateChanged(pa_stream *stream, void *self)
    {
        auto *clip = static_cast<PulseAudioSoundClip *>(self);
        if (stream != clip->stream)
            return;
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            // Copied by libpulse; the server buffers what goes beyond the stream's request.
            if (pa_stream_write(stream, clip->wave.samples.constData(),
                    size_t(clip->wave.samples.size()), nullptr, 0, PA_SEEK_RELATIVE)
                < 0) {
                clip->dropStream();
                return;
            }
            // Once played out, the stream lets the output go idle again.
            clip->draining = pa_stream_drain(stream, &streamDrained, self);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            clip->dropStream();
            break;
        default:
            break;
        }
    }

    static void streamDrained(pa_stream *, int, void *self)
    {
        auto *clip = static_cast<PulseAudioSoundClip *>(self);
        // The drain ends with this call; only the current stream's drain is left uncancelled.
        pa_operation_unref(std::exchange(clip->draining, nullptr));
        clip->dropStream();
    }

    // With the loop locked. The drain is cancelled first: its reply may still be on its way
    // after the stream is disconnected, and would reach a clip that is gone.
    void dropStream()
    {
        if (pa_operation *pending = std::exchange(draining, nullptr)) {
            pa_operation_cancel(pending);
            pa_operation_unref(pending);
        }
        pa_stream *ending = std::exchange(stream, nullptr);
        if (!ending)
            return;
        pa_stream_set_state_callback(ending, nullptr, nullptr);
        PulseAudioConnection::endStream(ending);
    }

    const std::shared_ptr<PulseAudioConnection> connection;
    const PcmWave wave;
    pa_stream *stream = nullptr;
    pa_operation *draining = nullptr;
};

} // namespace

PulseAudioSoundClipLoader::PulseAudioSoundClipLoader(
    std::shared_ptr<PulseAudioConnection> connection)
    : connection(std::move(connection))
{ }

PulseAudioSoundClipLoader::~PulseAudioSoundClipLoader() = default;

std::unique_ptr<SoundClip> PulseAudioSoundClipLoader::loadSoundClip(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestFile)
        return nullptr;
    std::optional<PcmWave> wave = readPcmWave(file.readAll());
    if (!wave)
        return nullptr;
    return std::make_unique<PulseAudioSoundClip>(connection, std::move(*wave));
}

} // namespace Quillo
