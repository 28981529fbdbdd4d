#include "Platform/Linux/PulseAudioMicrophoneStream.h"

#include <QCoroFuture>
#include <QString>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace std::chrono_literals;

namespace Quillo {
namespace {

// Opening a device (a Bluetooth headset switching profiles) takes longer than a question.
constexpr auto openTimeout = 2s;
// What the server delivers: the format the speech service and the recording archive take.
constexpr pa_sample_spec deliveredSpec {PA_SAMPLE_S16LE, capturedSampleRate, 1};

pa_operation *askForSource(pa_context *context, std::optional<AudioDeviceID> deviceID,
    pa_source_info_cb_t arrived, void *answer)
{
    return deviceID
        ? pa_context_get_source_info_by_index(context, *deviceID, arrived, answer)
        : pa_context_get_source_info_by_name(context, "@DEFAULT_SOURCE@", arrived, answer);
}

AudioEngineError engineError(int code)
{
    return {qint32(code), QString::fromUtf8(pa_strerror(code))};
}

} // namespace

struct PulseAudioMicrophoneStream::SourceAnswer
{
    PulseAudioConnection *connection = nullptr;
    bool found = false;
    QByteArray name;
    pa_sample_spec spec {};
    // The source replays an output.
    bool isMonitor = false;

    static void arrived(pa_context *, const pa_source_info *info, int, void *userdata)
    {
        auto *answer = static_cast<SourceAnswer *>(userdata);
        if (info) {
            answer->found = true;
            answer->name = QByteArray(info->name);
            answer->spec = info->sample_spec;
            answer->isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
        }
        if (answer->connection)
            answer->connection->signal();
    }
};

PulseAudioMicrophoneStream::PulseAudioMicrophoneStream(
    std::shared_ptr<PulseAudioConnection> connection)
    : connection(std::move(connection))
{ }

// The stream goes first: libpulse's thread, which the connection's other users keep running, can
// no longer reach this object.
PulseAudioMicrophoneStream::~PulseAudioMicrophoneStream()
{
    stop();
}

Result<MicrophoneFormat, AudioCaptureError> PulseAudioMicrophoneStream::selectDevice(
    std::optional<AudioDeviceID> deviceID)
{
    const PulseAudioConnection::ReadyLock lock(*connection, PulseAudioConnection::questionTimeout);
    pa_context *context = lock.context();
    SourceAnswer answer;
    if (!context)
        return adoptSource(deviceID, answer, PA_ERR_CONNECTIONREFUSED);
    answer.connection = connection.get();
    if (!connection->await(askForSource(context, deviceID, &SourceAnswer::arrived, &answer),
            PulseAudioConnection::questionTimeout))
        return adoptSource(deviceID, answer, PA_ERR_TIMEOUT);
    return adoptSource(deviceID, answer, PA_OK);
}

Result<MicrophoneFormat, AudioCaptureError> PulseAudioMicrophoneStream::adoptSource(
    std::optional<AudioDeviceID> deviceID, const SourceAnswer &answer, int failure)
{
    const auto unselectable = [&](int code) -> Result<MicrophoneFormat, AudioCaptureError> {
        // Without a device of its own choosing the default is simply missing.
        if (!deviceID)
            return MicrophoneFormat {};
        return AudioCaptureError::deviceSelectionFailed(qint32(code));
    };
    if (failure != PA_OK)
        return unselectable(failure);
    if (!answer.found)
        return unselectable(PA_ERR_NOENTITY);
    // The server's fallback once the last microphone is gone: an output's monitor, which is no
    // input.
    if (!deviceID && answer.isMonitor)
        return MicrophoneFormat {};
    sourceName = deviceID ? std::optional(answer.name) : std::nullopt;
    return MicrophoneFormat {double(answer.spec.rate), int(answer.spec.channels)};
}

std::optional<AudioEngineError> PulseAudioMicrophoneStream::prepare()
{
    if (!connection->waitUntilReady(PulseAudioConnection::questionTimeout))
        return engineError(PA_ERR_CONNECTIONREFUSED);
    return std::nullopt;
}

std::optional<AudioEngineError> PulseAudioMicrophoneStream::start(
    FramesHandler next, std::chrono::microseconds deliveryInterval)
{
    stop();
    const PulseAudioConnection::ReadyLock lock(*connection, PulseAudioConnection::questionTimeout);
    pa_context *context = lock.context();
    if (!context)
        return engineError(PA_ERR_CONNECTIONREFUSED);

    handler = std::move(next);
    if (const int code = openStream(context, deliveryInterval); code != PA_OK) {
        handler = {};
        return engineError(code);
    }
    const bool settled = connection->waitFor(
        [this] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }, openTimeout);
    if (!settled || pa_stream_get_state(stream) != PA_STREAM_READY) {
        const int code = settled ? pa_context_errno(context) : PA_ERR_TIMEOUT;
        dropStream();
        handler = {};
        return engineError(code == PA_OK ? PA_ERR_UNKNOWN : code);
    }
    return std::nullopt;
}

// What a requested start's steps on libpulse's thread found, read by the asking task once the
// answer is given.
struct PulseAudioMicrophoneStream::StartChain
{
    SourceAnswer source;
    // Set once the source was looked up; with a stream started when it was the one expected.
    std::optional<Result<MicrophoneFormat, AudioCaptureError>> selection;
    bool streamOpened = false;
};

QCoro::Task<Result<PulseAudioMicrophoneStream::Opening, AudioCaptureFailure>>
PulseAudioMicrophoneStream::requestStart(std::optional<AudioDeviceID> deviceID,
    std::optional<MicrophoneFormat> expected, FramesHandler next,
    std::chrono::microseconds deliveryInterval)
{
    stop();
    const std::weak_ptr<int> alive = lifetime;
    const std::shared_ptr<PulseAudioConnection> server = connection;
    // One deadline for the whole chain: opening a device (a Bluetooth headset switching profiles)
    // takes longer than a question.
    const std::shared_ptr<PulseAudioConnection::Answer> opened = server->expect(openTimeout);
    const auto chain = std::make_shared<StartChain>();
    handler = std::move(next);
    {
        const PulseAudioConnection::Lock lock(*server);
        opening = opened;
        openingError = PA_OK;
    }
    // libpulse's thread, loop locked. `stop` gives the answer before this object goes, so no step
    // outlives it.
    server->whenReady(opened,
        [this, answer = opened.get(), chain, deviceID, expected, deliveryInterval](
            pa_context *context) {
            answer->follow(askForSource(context, deviceID, &SourceAnswer::arrived, &chain->source),
                [this, answer, chain, deviceID, expected, deliveryInterval, context] {
                    chain->selection = adoptSource(deviceID, chain->source, PA_OK);
                    if (!*chain->selection || chain->selection->value() != expected) {
                        answer->give(true);
                        return;
                    }
                    chain->streamOpened = true;
                    // The stream's state callback gives the answer once it records or has failed.
                    if (const int code = openStream(context, deliveryInterval); code != PA_OK) {
                        openingError = code;
                        answer->give(false);
                    }
                });
        });
    const QFuture<bool> given = opened->future();
    const bool ended = co_await given;
    // Stopped or started again meanwhile: the stream, if any, is someone else's.
    if (alive.expired())
        co_return engineError(PA_ERR_KILLED);
    const PulseAudioConnection::Lock lock(*server);
    if (opening != opened)
        co_return engineError(PA_ERR_KILLED);
    opening.reset();
    const bool connected = server->state() == PulseAudioConnection::State::ready;
    if (ended && chain->streamOpened)
        co_return Opening {chain->selection->value(), true};
    // No stream records: libpulse's thread can no longer reach the handler.
    dropStream();
    handler = {};
    if (!chain->selection) {
        const Result<MicrophoneFormat, AudioCaptureError> unanswered = adoptSource(
            deviceID, chain->source, connected ? PA_ERR_TIMEOUT : PA_ERR_CONNECTIONREFUSED);
        if (!unanswered)
            co_return unanswered.error();
        co_return Opening {unanswered.value(), false};
    }
    if (!chain->streamOpened) {
        if (!*chain->selection)
            co_return chain->selection->error();
        co_return Opening {chain->selection->value(), false};
    }
    const int code = openingError != PA_OK ? openingError
        : connected                        ? PA_ERR_TIMEOUT
                                           : PA_ERR_CONNECTIONREFUSED;
    co_return engineError(code);
}

int PulseAudioMicrophoneStream::openStream(
    pa_context *context, std::chrono::microseconds deliveryInterval)
{
    pa_channel_map mono;
    pa_channel_map_init_mono(&mono);
    stream = pa_stream_new(context, "Dictation", &deliveredSpec, &mono);
    if (!stream)
        return pa_context_errno(context);
    pa_stream_set_state_callback(stream, &streamStateChanged, this);
    pa_stream_set_read_callback(stream, &streamReadable, this);
    pa_stream_set_moved_callback(stream, &streamMoved, this);
    heldBack = false;
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    // A source that can buffer that long wakes this thread once per fragment; one that pushes
    // what it gets at once (a pipe source) is handed over as it comes.
    attributes.fragsize
        = uint32_t(pa_usec_to_bytes(pa_usec_t(deliveryInterval.count()), &deliveredSpec));
    const char *device = sourceName ? sourceName->constData() : nullptr;
    if (pa_stream_connect_record(stream, device, &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
        const int code = pa_context_errno(context);
        dropStream();
        return code;
    }
    return PA_OK;
}

void PulseAudioMicrophoneStream::stop()
{
    {
        const PulseAudioConnection::Lock lock(*connection);
        if (const auto ending = std::exchange(opening, nullptr))
            ending->give(false);
        dropStream();
    }
    // libpulse's thread can no longer reach it.
    handler = {};
}

std::optional<AudioDeviceID> PulseAudioMicrophoneStream::currentDeviceID() const
{
    const PulseAudioConnection::Lock lock(*connection);
    if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY)
        return std::nullopt;
    const uint32_t index = pa_stream_get_device_index(stream);
    if (index == PA_INVALID_INDEX)
        return std::nullopt;
    return AudioDeviceID(index);
}

void PulseAudioMicrophoneStream::streamStateChanged(pa_stream *stream, void *self)
{
    auto *microphone = static_cast<PulseAudioMicrophoneStream *>(self);
    microphone->connection->signal();
    if (!microphone->opening)
        return;
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        microphone->opening->give(true);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        microphone->openingError = pa_context_errno(pa_stream_get_context(stream));
        if (microphone->openingError == PA_OK)
            microphone->openingError = PA_ERR_UNKNOWN;
        microphone->opening->give(false);
        break;
    default:
        break;
    }
}

void PulseAudioMicrophoneStream::streamReadable(pa_stream *stream, size_t readable, void *self)
{
    auto *microphone = static_cast<PulseAudioMicrophoneStream *>(self);
    // Every call into libpulse checks for a fork with a system call: the bytes announced are taken
    // without asking again how many are left. More arriving meanwhile brings another call.
    while (readable > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole (no data for that span) is left out, as is what a monitor replays.
        if (data && microphone->handler && !microphone->heldBack)
            microphone->handler(
                static_cast<const qint16 *>(data), qsizetype(bytes / sizeof(qint16)));
        pa_stream_drop(stream);
        readable -= std::min(bytes, readable);
    }
}

// The server moves a stream whose source went away to its fallback, which is an output's monitor
// once the last microphone is gone: the frames are held back until the new source is known to be
// no monitor. The device manager reports the change, and the capture follows it or ends.
void PulseAudioMicrophoneStream::streamMoved(pa_stream *stream, void *self)
{
    auto *microphone = static_cast<PulseAudioMicrophoneStream *>(self);
    microphone->heldBack = true;
    microphone->cancelMoveLookup();
    microphone->moveLookup = pa_context_get_source_info_by_index(pa_stream_get_context(stream),
        pa_stream_get_device_index(stream), &movedSourceArrived, microphone);
}

void PulseAudioMicrophoneStream::movedSourceArrived(
    pa_context *, const pa_source_info *info, int last, void *self)
{
    auto *microphone = static_cast<PulseAudioMicrophoneStream *>(self);
    if (info)
        microphone->heldBack = info->monitor_of_sink != PA_INVALID_INDEX;
    if (last != 0 && microphone->moveLookup) {
        pa_operation_unref(microphone->moveLookup);
        microphone->moveLookup = nullptr;
    }
}

void PulseAudioMicrophoneStream::cancelMoveLookup()
{
    if (!moveLookup)
        return;
    pa_operation_cancel(moveLookup);
    pa_operation_unref(moveLookup);
    moveLookup = nullptr;
}

void PulseAudioMicrophoneStream::dropStream()
{
    cancelMoveLookup();
    if (!stream)
        return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    PulseAudioConnection::endStream(std::exchange(stream, nullptr));
}

} // namespace Quillo
