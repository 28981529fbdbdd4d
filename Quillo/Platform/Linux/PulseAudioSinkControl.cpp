#include "Platform/Linux/PulseAudioSinkControl.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

namespace Quillo {

struct PulseAudioSinkControl::SinkState
{
    pa_cvolume volume {};
    bool muted = false;
};

namespace {

template<typename Value>
struct Answer
{
    PulseAudioConnection *connection;
    std::optional<Value> value;
};

void serverInfoArrived(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *answer = static_cast<Answer<QString> *>(userdata);
    if (info && info->default_sink_name && *info->default_sink_name)
        answer->value = QString::fromUtf8(info->default_sink_name);
    answer->connection->signal();
}

} // namespace

PulseAudioSinkControl::PulseAudioSinkControl(std::shared_ptr<PulseAudioConnection> connection)
    : connection(std::move(connection))
{ }

PulseAudioSinkControl::~PulseAudioSinkControl() = default;

std::optional<QString> PulseAudioSinkControl::defaultOutput()
{
    const PulseAudioConnection::ReadyLock lock(*connection, PulseAudioConnection::questionTimeout);
    pa_context *context = lock.context();
    if (!context)
        return std::nullopt;
    Answer<QString> answer {connection.get(), std::nullopt};
    if (!connection->await(pa_context_get_server_info(context, &serverInfoArrived, &answer),
            PulseAudioConnection::questionTimeout))
        return std::nullopt;
    return answer.value;
}

std::optional<float> PulseAudioSinkControl::volume(const QString &output)
{
    const std::optional<SinkState> sink = sinkState(output);
    if (!sink)
        return std::nullopt;
    return float(double(pa_cvolume_max(&sink->volume)) / PA_VOLUME_NORM);
}

std::optional<bool> PulseAudioSinkControl::isMuted(const QString &output)
{
    const std::optional<SinkState> sink = sinkState(output);
    if (!sink)
        return std::nullopt;
    return sink->muted;
}

bool PulseAudioSinkControl::setVolume(const QString &output, float volume)
{
    // The channels' present volumes, so that scaling keeps their balance.
    std::optional<SinkState> sink = sinkState(output);
    if (!sink || !std::isfinite(volume))
        return false;
    const auto loudest = pa_volume_t(
        std::clamp(std::lround(double(volume) * PA_VOLUME_NORM), 0L, long(PA_VOLUME_MAX)));
    pa_cvolume_scale(&sink->volume, loudest);
    return changeSink(output,
        [&](pa_context *context, const char *name, PulseAudioConnection::SuccessCallback done,
            void *answer) {
            return pa_context_set_sink_volume_by_name(context, name, &sink->volume, done, answer);
        });
}

bool PulseAudioSinkControl::setMuted(const QString &output, bool muted)
{
    return changeSink(output,
        [&](pa_context *context, const char *name, PulseAudioConnection::SuccessCallback done,
            void *answer) {
            return pa_context_set_sink_mute_by_name(context, name, muted ? 1 : 0, done, answer);
        });
}

bool PulseAudioSinkControl::changeSink(const QString &output, const SinkChange &change)
{
    const PulseAudioConnection::ReadyLock lock(*connection, PulseAudioConnection::questionTimeout);
    pa_context *context = lock.context();
    if (!context)
        return false;
    const QByteArray name = output.toUtf8();
    return connection->awaitSuccess(
        [&](PulseAudioConnection::SuccessCallback done, void *answer) {
            return change(context, name.constData(), done, answer);
        },
        PulseAudioConnection::questionTimeout);
}

std::optional<PulseAudioSinkControl::SinkState> PulseAudioSinkControl::sinkState(
    const QString &output)
{
    const PulseAudioConnection::ReadyLock lock(*connection, PulseAudioConnection::questionTimeout);
    pa_context *context = lock.context();
    if (!context)
        return std::nullopt;
    const QByteArray name = output.toUtf8();
    Answer<SinkState> answer {connection.get(), std::nullopt};
    const auto arrived = [](pa_context *, const pa_sink_info *info, int, void *userdata) {
        auto *sink = static_cast<Answer<SinkState> *>(userdata);
        if (info)
            sink->value = SinkState {info->volume, info->mute != 0};
        sink->connection->signal();
    };
    if (!connection->await(
            pa_context_get_sink_info_by_name(context, name.constData(), arrived, &answer),
            PulseAudioConnection::questionTimeout))
        return std::nullopt;
    return answer.value;
}

} // namespace Quillo
