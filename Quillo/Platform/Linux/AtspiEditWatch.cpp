#include "Platform/Linux/AtspiEditWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <QCoroDBusPendingCall>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

const QString eventInterface = u"org.a11y.atspi.Event.Object"_s;
// The events with the names the registry keeps and the signals that carry them.
const std::pair<QString, QString> watchedEvents[] = {
    {u"object:text-changed"_s, u"TextChanged"_s},
    {u"object:text-selection-changed"_s, u"TextSelectionChanged"_s},
};

QDBusMessage registryCall(const QString &method, const QList<QVariant> &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(u"org.a11y.atspi.Registry"_s,
        u"/org/a11y/atspi/registry"_s, u"org.a11y.atspi.Registry"_s, method);
    message.setArguments(arguments);
    return message;
}

// The registry keeps one registration of an event per listener: the watches of this process
// share it, and the last one to end takes it back.
int &registeredWatches()
{
    static int count = 0;
    return count;
}

QCoro::Task<bool> registerEvents(QDBusConnection bus)
{
    if (registeredWatches() > 0)
        co_return true;
    for (const auto &[event, signal] : watchedEvents) {
        const QDBusPendingCall pending
            = bus.asyncCall(registryCall(u"RegisterEvent"_s, {event, QStringList()}));
        const QDBusMessage reply = co_await pending;
        if (reply.type() != QDBusMessage::ReplyMessage)
            co_return false;
    }
    co_return true;
}

} // namespace

AtspiEditWatch::AtspiEditWatch(AtspiBusElement element) : element(std::move(element)) { }

QCoro::Task<std::unique_ptr<AtspiEditWatch>> AtspiEditWatch::start(AtspiBusElement element)
{
    auto bus = co_await AtspiBusElement::bus();
    if (!bus)
        co_return std::unique_ptr<AtspiEditWatch>();
    std::unique_ptr<AtspiEditWatch> watch(new AtspiEditWatch(std::move(element)));
    // Subscribed before the registration: an event sent as soon as the application learns of it
    // is not missed.
    if (!watch->subscribe(*bus) || !co_await registerEvents(*bus))
        co_return std::unique_ptr<AtspiEditWatch>();
    watch->listening = true;
    ++registeredWatches();
    co_return watch;
}

bool AtspiEditWatch::subscribe(QDBusConnection &bus)
{
    for (const auto &[event, signal] : watchedEvents) {
        if (!bus.connect(element.service(), element.path(), eventInterface, signal, this,
                SLOT(eventArrived(QDBusMessage))))
            return false;
    }
    return true;
}

AtspiEditWatch::~AtspiEditWatch()
{
    auto bus = AtspiBusElement::connectedBus();
    if (!bus)
        return;
    for (const auto &[event, signal] : watchedEvents) {
        bus->disconnect(element.service(), element.path(), eventInterface, signal, this,
            SLOT(eventArrived(QDBusMessage)));
    }
    if (!listening || --registeredWatches() > 0)
        return;
    for (const auto &[event, signal] : watchedEvents)
        bus->asyncCall(registryCall(u"DeregisterEvent"_s, {event}));
}

void AtspiEditWatch::eventArrived(const QDBusMessage &)
{
    m_changed = true;
}

} // namespace Quillo
