#include "Platform/Linux/PulseAudioSourceDirectory.h"

#include <QCoroFuture>
#include <QTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <chrono>
#include <utility>

using namespace std::chrono_literals;

namespace Quillo {
namespace {

// While watching, how long after a lost or refused connection the next attempt starts.
constexpr auto reconnectDelay = 1s;

constexpr auto watchedFacilities
    = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);

// The answers' callbacks wake a waiting caller, when there is one.
struct SourceList
{
    PulseAudioConnection *connection = nullptr;
    QList<AudioSource> sources;
};

void sourceListed(pa_context *, const pa_source_info *info, int, void *userdata)
{
    auto *list = static_cast<SourceList *>(userdata);
    if (info) {
        list->sources.append({
            .id = AudioDeviceID(info->index),
            .uid = QString::fromUtf8(info->name),
            .name = QString::fromUtf8(info->description ? info->description : ""),
            .channelCount = int(info->channel_map.channels),
            .isMonitor = info->monitor_of_sink != PA_INVALID_INDEX,
        });
    }
    if (list->connection)
        list->connection->signal();
}

pa_operation *listSources(pa_context *context, SourceList &list)
{
    return pa_context_get_source_info_list(context, &sourceListed, &list);
}

struct DefaultSource
{
    PulseAudioConnection *connection = nullptr;
    std::optional<AudioDeviceID> id;
};

void defaultSourceArrived(pa_context *, const pa_source_info *info, int, void *userdata)
{
    auto *answer = static_cast<DefaultSource *>(userdata);
    if (info)
        answer->id = AudioDeviceID(info->index);
    if (answer->connection)
        answer->connection->signal();
}

pa_operation *askForDefaultSource(pa_context *context, DefaultSource &answer)
{
    return pa_context_get_source_info_by_name(
        context, "@DEFAULT_SOURCE@", &defaultSourceArrived, &answer);
}

// The shortest question the server answers: only its place among the answers counts.
void serverInfoArrived(pa_context *, const pa_server_info *, void *) { }

pa_operation *askForServerInfo(pa_context *context)
{
    return pa_context_get_server_info(context, &serverInfoArrived, nullptr);
}

struct Listing
{
    SourceList list;
    DefaultSource defaultSource;

    AudioSourceListing outcome() const { return {list.sources, defaultSource.id}; }
};

// An operation sent ahead of the one an answer follows: cancelled unless the answer takes it over,
// so that its callback never fills what is gone. Released with the loop locked.
class UnfollowedOperation
{
public:
    explicit UnfollowedOperation(pa_operation *operation) : operation(operation) { }
    ~UnfollowedOperation()
    {
        if (!operation)
            return;
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    UnfollowedOperation(const UnfollowedOperation &) = delete;
    UnfollowedOperation &operator=(const UnfollowedOperation &) = delete;

    pa_operation *release() { return std::exchange(operation, nullptr); }

private:
    pa_operation *operation;
};

// Volume and port changes of a source come in bursts and change nothing in the list.
bool changesTheList(pa_subscription_event_type_t event)
{
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    return facility == PA_SUBSCRIPTION_EVENT_SERVER
        || (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind != PA_SUBSCRIPTION_EVENT_CHANGE);
}

// With the loop locked. Both questions go out at once; once the default source has come, the
// answer follows the list (the server answers in order, so it has normally come by then), and
// `then` runs once both have come.
void followListing(PulseAudioConnection::Answer &answer, pa_context *context,
    const std::shared_ptr<Listing> &listing, PulseAudioConnection::Answer::Next then = {})
{
    const auto listed = std::make_shared<UnfollowedOperation>(listSources(context, listing->list));
    answer.follow(askForDefaultSource(context, listing->defaultSource),
        [answer = &answer, listed, then = std::move(then)] {
            answer->follow(listed->release(), then);
        });
}

} // namespace

PulseAudioSourceDirectory::PulseAudioSourceDirectory(
    std::shared_ptr<PulseAudioConnection> connection)
    : connection(std::move(connection))
    , watch(*this->connection,
          [this](PulseAudioConnection::State state) { connectionChanged(state); })
{ }

// The subscription's callback goes with the watching: the connection outlives this object.
PulseAudioSourceDirectory::~PulseAudioSourceDirectory()
{
    stopWatching();
}

std::optional<QList<AudioSource>> PulseAudioSourceDirectory::sources()
{
    const PulseAudioConnection::ReadyLock lock(*connection, PulseAudioConnection::questionTimeout);
    pa_context *context = lock.context();
    if (!context)
        return std::nullopt;
    SourceList list {connection.get(), {}};
    // A list cut short would drop devices that are there: no answer is better.
    if (!connection->await(listSources(context, list), PulseAudioConnection::questionTimeout))
        return std::nullopt;
    return list.sources;
}

QCoro::Task<std::optional<AudioSourceListing>> PulseAudioSourceDirectory::requestListing()
{
    const std::shared_ptr<PulseAudioConnection> server = connection;
    const std::shared_ptr<PulseAudioConnection::Answer> answer
        = server->expect(PulseAudioConnection::questionTimeout);
    // Filled on libpulse's thread; read here once the answer has come.
    const auto copied = std::make_shared<AudioSourceListing>();
    const auto listing = std::make_shared<Listing>();
    const bool fromCopy = answerFromCopy(answer, copied);
    // The connection holds the answer while its chain runs.
    if (!fromCopy) {
        server->whenReady(answer, [answer = answer.get(), listing](pa_context *context) {
            followListing(*answer, context, listing);
        });
    }
    const QFuture<bool> given = answer->future();
    const bool answered = co_await given;
    if (!answered)
        co_return std::nullopt;
    AudioSourceListing outcome = fromCopy ? *copied : listing->outcome();
    co_return outcome;
}

bool PulseAudioSourceDirectory::answerFromCopy(
    const std::shared_ptr<PulseAudioConnection::Answer> &answer,
    const std::shared_ptr<AudioSourceListing> &listing)
{
    const PulseAudioConnection::Lock lock(*connection);
    pa_context *context = watching ? connection->readyContext() : nullptr;
    if (!context)
        return false;
    waiting.push_back({answer, listing});
    answer->follow(askForServerInfo(context), [this, answer = answer.get()] { confirmed(answer); });
    return true;
}

// libpulse's thread, loop locked: every notice sent before the server's answer has been handled.
void PulseAudioSourceDirectory::confirmed(PulseAudioConnection::Answer *answer)
{
    for (WaitingListing &request : waiting) {
        if (request.answer.get() == answer)
            request.confirmed = true;
    }
    if (copyIsCurrent)
        answerConfirmedListings();
    else if (!rereading())
        startReread();
}

// Loop locked.
void PulseAudioSourceDirectory::copyOutdated()
{
    copyIsCurrent = false;
    if (rereading())
        rereadAgain = true;
    else
        startReread();
}

// Loop locked. A re-read whose questions were cancelled with the connection has ended too.
bool PulseAudioSourceDirectory::rereading() const
{
    return reread && !reread->isGiven();
}

// Loop locked. A re-read that cannot be sent leaves the copy outdated: the next requested
// listing tries again.
void PulseAudioSourceDirectory::startReread()
{
    pa_context *context = connection->readyContext();
    if (!context)
        return;
    auto listing = std::make_shared<Listing>();
    reread = std::make_shared<PulseAudioConnection::Answer>(*connection);
    followListing(*reread, context, listing, [this, listing] { rereadEnded(listing->outcome()); });
}

// libpulse's thread, loop locked.
void PulseAudioSourceDirectory::rereadEnded(AudioSourceListing listing)
{
    std::exchange(reread, nullptr)->give(true);
    if (std::exchange(rereadAgain, false)) {
        startReread();
        return;
    }
    copy = std::move(listing);
    copyIsCurrent = true;
    answerConfirmedListings();
}

// Loop locked.
void PulseAudioSourceDirectory::answerConfirmedListings()
{
    std::erase_if(waiting, [this](const WaitingListing &request) {
        if (request.answer->isGiven())
            return true;
        if (!request.confirmed)
            return false;
        *request.listing = copy;
        request.answer->give(true);
        return true;
    });
}

// Loop locked. What waits for the copy gets no answer.
void PulseAudioSourceDirectory::abandonCopy()
{
    copyIsCurrent = false;
    rereadAgain = false;
    if (const auto ending = std::exchange(reread, nullptr))
        ending->give(false);
    for (const WaitingListing &request : std::exchange(waiting, {}))
        request.answer->give(false);
}

std::optional<AudioDeviceID> PulseAudioSourceDirectory::defaultSourceID()
{
    const PulseAudioConnection::ReadyLock lock(*connection, PulseAudioConnection::questionTimeout);
    pa_context *context = lock.context();
    if (!context)
        return std::nullopt;
    DefaultSource answer {connection.get(), std::nullopt};
    if (!connection->await(
            askForDefaultSource(context, answer), PulseAudioConnection::questionTimeout))
        return std::nullopt;
    return answer.id;
}

bool PulseAudioSourceDirectory::startWatching(std::function<void()> handler)
{
    stopWatching();
    const PulseAudioConnection::ReadyLock lock(*connection, PulseAudioConnection::questionTimeout);
    pa_context *context = lock.context();
    if (!context)
        return false;
    onChange = std::move(handler);
    pa_context_set_subscribe_callback(context, &subscriptionEvent, this);
    if (!connection->awaitSuccess(
            [&](PulseAudioConnection::SuccessCallback done, void *answer) {
                return pa_context_subscribe(context, watchedFacilities, done, answer);
            },
            PulseAudioConnection::questionTimeout)) {
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        onChange = {};
        return false;
    }
    watching = true;
    ++watchGeneration;
    copyOutdated();
    return true;
}

void PulseAudioSourceDirectory::stopWatching()
{
    const PulseAudioConnection::Lock lock(*connection);
    if (!watching)
        return;
    watching = false;
    ++watchGeneration;
    onChange = {};
    abandonCopy();
    if (pa_context *context = connection->readyContext()) {
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        if (pa_operation *operation
            = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_NULL, nullptr, nullptr))
            pa_operation_unref(operation);
    }
}

// libpulse's thread, loop locked. A new connection has no subscription: renew it, and let the
// watcher look again, since anything may have changed while the server was away. Nobody else
// asks while the server is away, so a watcher keeps trying to get it back.
void PulseAudioSourceDirectory::connectionChanged(PulseAudioConnection::State state)
{
    if (!watching)
        return;
    if (state == PulseAudioConnection::State::failed) {
        abandonCopy();
        QMetaObject::invokeMethod(
            this,
            [this, generation = watchGeneration] {
                QTimer::singleShot(reconnectDelay, this, [this, generation] {
                    if (watching && generation == watchGeneration)
                        connection->reconnect();
                });
            },
            Qt::QueuedConnection);
        return;
    }
    if (state != PulseAudioConnection::State::ready)
        return;
    pa_context *context = connection->readyContext();
    if (!context)
        return;
    pa_context_set_subscribe_callback(context, &subscriptionEvent, this);
    if (pa_operation *operation
        = pa_context_subscribe(context, watchedFacilities, nullptr, nullptr))
        pa_operation_unref(operation);
    copyOutdated();
    announceChange();
}

// Any change of a source may change what the listing says of it: the copy is read again for
// each, and the watcher hears only of those that change the list.
void PulseAudioSourceDirectory::subscriptionEvent(
    pa_context *, pa_subscription_event_type_t event, uint32_t, void *self)
{
    auto *directory = static_cast<PulseAudioSourceDirectory *>(self);
    directory->copyOutdated();
    if (changesTheList(event))
        directory->announceChange();
}

// libpulse's thread, loop locked.
void PulseAudioSourceDirectory::announceChange()
{
    QMetaObject::invokeMethod(
        this,
        [this, generation = watchGeneration] {
            if (watching && generation == watchGeneration && onChange)
                onChange();
        },
        Qt::QueuedConnection);
}

} // namespace Quillo
