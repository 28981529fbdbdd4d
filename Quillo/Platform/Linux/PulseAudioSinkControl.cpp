#include "Platform/Linux/PulseAudioSinkControl.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace Quillo {

struct PulseAudioSinkControl::SinkState
{
    pa_cvolume volume {};
    bool muted = false;
};

namespace {

// The callbacks below run on libpulse's thread and fill the asking task's own variables.
void serverInfoArrived(pa_context *, const pa_server_info *info, void *userdata)
{
    if (info && info->default_sink_name && *info->default_sink_name)
        *static_cast<std::optional<QString> *>(userdata)
            = QString::fromUtf8(info->default_sink_name);
}

void successArrived(pa_context *, int success, void *userdata)
{
    *static_cast<bool *>(userdata) = success != 0;
}

} // namespace

PulseAudioSinkControl::PulseAudioSinkControl(std::shared_ptr<PulseAudioConnection> connection)
    : connection(std::move(connection))
{ }

PulseAudioSinkControl::~PulseAudioSinkControl() = default;

QCoro::Task<std::optional<QString>> PulseAudioSinkControl::defaultOutput()
{
    const std::shared_ptr<PulseAudioConnection> server = connection;
    std::optional<QString> name;
    const PulseAudioConnection::Question question = [&name](pa_context *context) {
        return pa_context_get_server_info(context, &serverInfoArrived, &name);
    };
    const bool answered = co_await server->ask(question, PulseAudioConnection::questionTimeout);
    if (!answered)
        co_return std::nullopt;
    co_return name;
}

QCoro::Task<std::optional<float>> PulseAudioSinkControl::volume(QString output)
{
    // Named, not temporaries of the awaited calls: the compiler mishandles those.
    const QByteArray name = output.toUtf8();
    const std::optional<SinkState> sink = co_await sinkState(connection, name);
    if (!sink)
        co_return std::nullopt;
    co_return float(double(pa_cvolume_max(&sink->volume)) / PA_VOLUME_NORM);
}

QCoro::Task<std::optional<bool>> PulseAudioSinkControl::isMuted(QString output)
{
    const QByteArray name = output.toUtf8();
    const std::optional<SinkState> sink = co_await sinkState(connection, name);
    if (!sink)
        co_return std::nullopt;
    co_return sink->muted;
}

QCoro::Task<bool> PulseAudioSinkControl::setVolume(QString output, float volume)
{
    const std::shared_ptr<PulseAudioConnection> server = connection;
    const QByteArray name = output.toUtf8();
    // The channels' present volumes, so that scaling keeps their balance.
    std::optional<SinkState> sink = co_await sinkState(server, name);
    if (!sink || !std::isfinite(volume))
        co_return false;
    const auto loudest = pa_volume_t(
        std::clamp(std::lround(double(volume) * PA_VOLUME_NORM), 0L, long(PA_VOLUME_MAX)));
    pa_cvolume_scale(&sink->volume, loudest);
    const pa_cvolume scaled = sink->volume;
    const SinkChange change = [scaled](pa_context *context, const char *sinkName,
                                  PulseAudioConnection::SuccessCallback done, void *answer) {
        return pa_context_set_sink_volume_by_name(context, sinkName, &scaled, done, answer);
    };
    co_return co_await changeSink(server, name, change);
}

QCoro::Task<bool> PulseAudioSinkControl::setMuted(QString output, bool muted)
{
    const SinkChange change = [muted](pa_context *context, const char *sinkName,
                                  PulseAudioConnection::SuccessCallback done, void *answer) {
        return pa_context_set_sink_mute_by_name(context, sinkName, muted ? 1 : 0, done, answer);
    };
    const QByteArray name = output.toUtf8();
    co_return co_await changeSink(connection, name, change);
}

QCoro::Task<bool> PulseAudioSinkControl::changeSink(
    std::shared_ptr<PulseAudioConnection> connection, QByteArray name, SinkChange change)
{
    bool succeeded = false;
    const PulseAudioConnection::Question question = [&](pa_context *context) {
        return change(context, name.constData(), &successArrived, &succeeded);
    };
    const bool answered = co_await connection->ask(question, PulseAudioConnection::questionTimeout);
    co_return answered &&succeeded;
}

QCoro::Task<std::optional<PulseAudioSinkControl::SinkState>> PulseAudioSinkControl::sinkState(
    std::shared_ptr<PulseAudioConnection> connection, QByteArray name)
{
    std::optional<SinkState> answer;
    const auto arrived = [](pa_context *, const pa_sink_info *info, int, void *userdata) {
        if (info)
            *static_cast<std::optional<SinkState> *>(userdata)
                = SinkState {info->volume, info->mute != 0};
    };
    const PulseAudioConnection::Question question = [&](pa_context *context) {
        return pa_context_get_sink_info_by_name(context, name.constData(), arrived, &answer);
    };
    const bool answered = co_await connection->ask(question, PulseAudioConnection::questionTimeout);
    if (!answered)
        co_return std::nullopt;
    co_return answer;
}

} // namespace Quillo
