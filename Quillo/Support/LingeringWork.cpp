#include "Support/LingeringWork.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace Quillo {

LingeringWork &LingeringWork::shared()
{
    // Made again should the application it belonged to have gone.
    static QPointer<LingeringWork> instance;
    if (!instance)
        instance = new LingeringWork;
    return *instance;
}

LingeringWork::LingeringWork()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // Once the loop has ended nothing can end well any more; what is left is ended while the
    // application object still exists.
    connect(application, &QCoreApplication::aboutToQuit, this, &LingeringWork::loopEnded);
    // The application owns it, so that it goes before the application does.
    setParent(application);
}

void LingeringWork::add(QObject &work, std::function<void()> endNow)
{
    if (hasLoopEnded) {
        endNow();
        return;
    }
    entries.push_back({&work, &work, std::move(endNow)});
    connect(&work, &QObject::destroyed, this, [this](QObject *gone) {
        std::erase_if(entries, [gone](const Entry &entry) { return entry.address == gone; });
        check();
    });
}

bool LingeringWork::isEmpty() const
{
    return entries.empty();
}

void LingeringWork::whenDone(
    Clock &clock, std::chrono::nanoseconds limit, std::function<void()> then)
{
    waiting = std::move(then);
    limitAlarm = clock.wakeAfter(limit, [this] {
        endAll();
        finish();
    });
    // Work that the events already posted start or end is seen before the answer.
    QMetaObject::invokeMethod(this, &LingeringWork::check, Qt::QueuedConnection);
}

void LingeringWork::endAll()
{
    // An end may destroy its work, and with it the entry.
    const std::vector<Entry> ending = entries;
    for (const Entry &entry : ending) {
        if (entry.work)
            entry.endNow();
    }
}

void LingeringWork::loopEnded()
{
    hasLoopEnded = true;
    endAll();
}

void LingeringWork::check()
{
    if (waiting && entries.empty())
        QMetaObject::invokeMethod(this, &LingeringWork::finish, Qt::QueuedConnection);
}

void LingeringWork::finish()
{
    limitAlarm.reset();
    if (const auto then = std::exchange(waiting, nullptr))
        then();
}

} // namespace Quillo
