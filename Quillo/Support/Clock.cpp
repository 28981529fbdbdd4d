#include "Support/Clock.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>

namespace Quillo {

namespace {

std::chrono::nanoseconds readClock(clockid_t id)
{
    timespec time {};
    clock_gettime(id, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

timespec timespecOf(std::chrono::nanoseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {time_t(seconds.count()), long((duration - seconds).count())};
}

// A timerfd on CLOCK_BOOTTIME, so that a sleep spanning a suspend ends when its time has passed
// in the world rather than in CPU uptime. Falls back to a QTimer (CLOCK_MONOTONIC) when no timer
// descriptor can be made. A repeating alarm (a non-zero `period`) keeps its one descriptor and
// lets the kernel re-arm it.
class SystemAlarm final : public ClockAlarm
{
public:
    // `calls`, when given, wait for this alarm's ticks.
    SystemAlarm(std::chrono::nanoseconds delay, std::chrono::nanoseconds period,
        std::function<void()> wake, std::shared_ptr<MainThreadCalls> calls = nullptr)
        : repeating(period > std::chrono::nanoseconds::zero())
        , wake(std::make_shared<std::function<void()>>(std::move(wake)))
        , calls(std::move(calls))
    {
        if (this->calls)
            this->calls->tickerStarted();
        // A zero it_value would disarm the timer instead of firing it.
        delay = std::max(delay, std::chrono::nanoseconds(1));
        descriptor = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (descriptor >= 0) {
            itimerspec spec {};
            spec.it_value = timespecOf(delay);
            spec.it_interval = timespecOf(std::max(period, std::chrono::nanoseconds::zero()));
            if (timerfd_settime(descriptor, 0, &spec, nullptr) == 0) {
                notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
                QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                    [this] { fire(); });
                return;
            }
            qWarning("timerfd_settime failed: %s", std::strerror(errno));
            ::close(std::exchange(descriptor, -1));
        } else {
            qWarning("timerfd_create failed: %s", std::strerror(errno));
        }
        fallback = std::make_unique<QTimer>();
        fallback->setSingleShot(!repeating);
        fallback->setTimerType(Qt::PreciseTimer);
        QObject::connect(fallback.get(), &QTimer::timeout, fallback.get(), [this] { fire(); });
        fallback->start(std::chrono::ceil<std::chrono::milliseconds>(delay));
    }

    ~SystemAlarm() override
    {
        notifier.reset();
        if (descriptor >= 0)
            ::close(descriptor);
        if (calls)
            calls->tickerStopped();
    }

private:
    void fire()
    {
        if (notifier) {
            notifier->setEnabled(repeating);
            quint64 expirations = 0;
            [[maybe_unused]] const auto ignored
                = ::read(descriptor, &expirations, sizeof expirations);
        }
        // The wake function may destroy this alarm, and with it the function itself.
        const std::shared_ptr<std::function<void()>> call
            = repeating ? wake : std::exchange(wake, nullptr);
        const std::shared_ptr<MainThreadCalls> waiting = calls;
        if (call && *call)
            (*call)();
        if (waiting)
            waiting->makeWaiting();
    }

    const bool repeating;
    std::shared_ptr<std::function<void()>> wake;
    const std::shared_ptr<MainThreadCalls> calls;
    int descriptor = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> fallback;
};

} // namespace

SystemClock &SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}

SystemClock::SystemClock() : mainThreadCalls(std::make_shared<MainThreadCalls>()) { }

std::chrono::nanoseconds SystemClock::uptime() const
{
    return readClock(CLOCK_MONOTONIC);
}

std::chrono::nanoseconds SystemClock::continuousTime() const
{
    return readClock(CLOCK_BOOTTIME);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<ClockAlarm> SystemClock::wakeAfter(
    std::chrono::nanoseconds delay, std::function<void()> wake)
{
    return std::make_unique<SystemAlarm>(delay, std::chrono::nanoseconds::zero(), std::move(wake));
}

std::unique_ptr<ClockAlarm> SystemClock::wakeEvery(
    std::chrono::nanoseconds period, std::function<void()> wake)
{
    // A period of nothing would be a single alarm; the shortest period is a nanosecond.
    period = std::max(period, std::chrono::nanoseconds(1));
    const QCoreApplication *const application = QCoreApplication::instance();
    const bool carriesCalls = MainThreadCalls::carriedBy(period) && application
        && QThread::currentThread() == application->thread();
    return std::make_unique<SystemAlarm>(
        period, period, std::move(wake), carriesCalls ? mainThreadCalls : nullptr);
}

void SystemClock::callOnMainThread(std::function<void()> call)
{
    mainThreadCalls->add(std::move(call));
}

void SystemClock::makeWaitingCalls()
{
    mainThreadCalls->makeWaiting();
}

qint64 wholeMilliseconds(std::chrono::nanoseconds duration)
{
    const auto nanoseconds = duration.count();
    const auto half = nanoseconds < 0 ? -500'000 : 500'000;
    return qint64((nanoseconds + half) / 1'000'000);
}

} // namespace Quillo
