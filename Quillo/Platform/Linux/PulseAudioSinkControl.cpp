/*
 * Turns down, sets and mutes PulseAudio output sinks without blocking the asking thread. A
 * lowering reads the default sink once and then addresses it by its real name, so a change of
 * default midway cannot split the steps over two sinks. Its outcome carries that name with the
 * earlier volume or mute state, in the form the two setters take. The setters await their
 * questions one after another, and the sink-reading and sink-changing helpers turn libpulse's
 * callbacks into values for them.
 */
#include "Platform/Linux/PulseAudioSinkControl.h"

#include <QCoroFuture>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace Quillo {

struct PulseAudioSinkControl::SinkState
{
    // Copied, since libpulse's info and its strings are valid only during the callback.
    QByteArray name;
    pa_cvolume volume {};
    bool muted = false;

    // libpulse's thread: fills the asker's optional state.
    static void arrived(pa_context *, const pa_sink_info *info, int, void *userdata)
    {
        // A look-up by name ends with a further call whose info is null. It must leave the state
        // already stored alone; if no sink was found, that is the only call and the optional stays
        // empty.
        if (info)
            *static_cast<std::optional<SinkState> *>(userdata)
                = SinkState {QByteArray(info->name), info->volume, info->mute != 0};
    }
};

namespace {

// The server's name for whichever sink is the default when it reads the question.
constexpr char defaultSinkName[] = "@DEFAULT_SINK@";

// Runs on libpulse's thread and fills the asking task's own variable.
void sinkChangeArrived(pa_context *, int success, void *userdata)
{
    *static_cast<bool *>(userdata) = success != 0;
}

float loudest(const pa_cvolume &volume)
{
    // With channels at 65536 and 32768 this is 1.0, as PA_VOLUME_NORM is 65536.
    return float(double(pa_cvolume_max(&volume)) / PA_VOLUME_NORM);
}

// `level` as the loudest of the channels of `volume`, keeping their balance.
pa_cvolume scaled(pa_cvolume volume, float level)
{
    // The loudest channel gets the new level and the others follow in proportion: level 0.5 turns
    // 65536 and 32768 into 32768 and 16384. Levels below zero become silence. When all channels
    // are at zero there is no proportion to keep, and each gets the new level.
    pa_cvolume_scale(&volume,
        pa_volume_t(
            std::clamp(std::lround(double(level) * PA_VOLUME_NORM), 0L, long(PA_VOLUME_MAX))));
    return volume;
}

} // namespace

// One lowering's steps, each run on libpulse's thread with the loop locked once the step before
// has been answered: the default sink's name and state, then the write. The callbacks of each step
// fill this, the next step reads it, and the asking task reads `outcome` once the answer is
// given.
class PulseAudioSinkControl::Lowering final : public std::enable_shared_from_this<Lowering>
{
public:
    explicit Lowering(OutputLowering asked) : asked(asked) { }

    void begin(PulseAudioConnection::Answer &answer, pa_context *context)
    {
        // The captured shared pointer keeps this object, and with it the `sink` that the callback
        // fills, until the step has run.
        answer.follow(
            pa_context_get_sink_info_by_name(context, defaultSinkName, &SinkState::arrived, &sink),
            [self = shared_from_this(), &answer, context] { self->lower(answer, context); });
    }

    std::optional<OutputLowered> outcome;

private:
    void lower(PulseAudioConnection::Answer &answer, pa_context *context)
    {
        if (!sink) {
            answer.give(false);
            return;
        }
        output = QString::fromUtf8(sink->name);
        const float before = loudest(sink->volume);
        if (asked.kind == OutputLowering::Kind::mute) {
            answer.follow(pa_context_set_sink_mute_by_name(
                              context, sink->name.constData(), 1, &sinkChangeArrived, &written),
                [self = shared_from_this(), &answer, context, before] {
                    // A server that refuses to mute gets a volume of zero instead. The outcome
                    // then holds a volume setting rather than a mute setting, so it always
                    // describes the control that was really changed.
                    if (self->written)
                        self->finish(answer, OutputMuteSetting {self->output, self->sink->muted});
                    else
                        self->writeVolume(answer, context, 0.0f, before);
                });
            return;
        }
        // Never louder than now: 0.8 with a kept share of 0.25 gives 0.2, while a share of 1 or
        // more gives 0.8 again and ends below without a write. So does a sink already at zero.
        const float target = std::max(std::min(before * asked.keptShare, before), 0.0f);
        if (target >= before) {
            // Succeeds without an earlier setting, because nothing was changed.
            outcome = OutputLowered {};
            answer.give(true);
            return;
        }
        writeVolume(answer, context, target, before);
    }

    void writeVolume(
        PulseAudioConnection::Answer &answer, pa_context *context, float target, float before)
    {
        // `sinkChangeArrived` fills the same flag for the mute and for the volume, so it starts
        // out false for this write.
        written = false;
        const pa_cvolume volume = scaled(sink->volume, target);
        answer.follow(pa_context_set_sink_volume_by_name(
                          context, sink->name.constData(), &volume, &sinkChangeArrived, &written),
            [self = shared_from_this(), &answer, before] {
                if (self->written)
                    self->finish(answer, OutputVolumeSetting {self->output, before});
                else
                    answer.give(false);
            });
    }

    void finish(PulseAudioConnection::Answer &answer, OutputSetting previous)
    {
        // Stored before the answer is given, since the asking task may read it as soon as it
        // resumes.
        outcome = OutputLowered {std::move(previous)};
        answer.give(true);
    }

    const OutputLowering asked;
    QString output;
    // The sink as it was before the change; the later steps take the name, the channel volumes and
    // the earlier mute state from here.
    std::optional<SinkState> sink;
    bool written = false;
};

PulseAudioSinkControl::PulseAudioSinkControl(std::shared_ptr<PulseAudioConnection> connection)
    : connection(std::move(connection))
{ }

PulseAudioSinkControl::~PulseAudioSinkControl() = default;

QCoro::Task<std::optional<OutputLowered>> PulseAudioSinkControl::lowerDefaultOutput(
    OutputLowering asked)
{
    // From here on only locals are used, so the task can resume after this object has gone.
    const std::shared_ptr<PulseAudioConnection> server = connection;
    const auto lowering = std::make_shared<Lowering>(asked);
    const std::shared_ptr<PulseAudioConnection::Answer> answer
        = server->expect(PulseAudioConnection::questionTimeout);
    // The connection holds the answer while its chain runs.
    server->whenReady(answer, [answer = answer.get(), lowering](pa_context *context) {
        lowering->begin(*answer, context);
    });
    const QFuture<bool> given = answer->future();
    const bool answered = co_await given;
    // Also false when there was no default sink or the volume write was refused.
    if (!answered)
        co_return std::nullopt;
    // A copy: the compiler moves from a member named in co_return.
    const std::optional<OutputLowered> outcome = lowering->outcome;
    co_return outcome;
}

QCoro::Task<bool> PulseAudioSinkControl::setVolume(QString output, float volume)
{
    const std::shared_ptr<PulseAudioConnection> server = connection;
    const QByteArray name = output.toUtf8();
    // The channels' present volumes, so that scaling keeps their balance.
    const std::optional<SinkState> sink = co_await sinkState(server, name);
    // Rounding NaN or infinity to an integer has no defined result, so such a volume is turned
    // away before `scaled`.
    if (!sink || !std::isfinite(volume))
        co_return false;
    const pa_cvolume channels = scaled(sink->volume, volume);
    const SinkChange change = [channels](pa_context *context, const char *sinkName,
                                  PulseAudioConnection::SuccessCallback done, void *answer) {
        return pa_context_set_sink_volume_by_name(context, sinkName, &channels, done, answer);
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
    // The references name variables in this coroutine's frame, which stays in place while the task
    // is suspended.
    const PulseAudioConnection::Question question = [&](pa_context *context) {
        return change(context, name.constData(), &sinkChangeArrived, &succeeded);
    };
    const bool answered = co_await connection->ask(question, PulseAudioConnection::questionTimeout);
    // An answer alone is not enough: the server may have replied that the change failed.
    co_return answered &&succeeded;
}

QCoro::Task<std::optional<PulseAudioSinkControl::SinkState>> PulseAudioSinkControl::sinkState(
    std::shared_ptr<PulseAudioConnection> connection, QByteArray name)
{
    std::optional<SinkState> answer;
    const PulseAudioConnection::Question question = [&](pa_context *context) {
        return pa_context_get_sink_info_by_name(
            context, name.constData(), &SinkState::arrived, &answer);
    };
    const bool answered = co_await connection->ask(question, PulseAudioConnection::questionTimeout);
    if (!answered)
        co_return std::nullopt;
    // Still empty when the server answered but knows no sink of that name, so callers see the same
    // result as for no answer.
    co_return answer;
}

} // namespace Quillo
