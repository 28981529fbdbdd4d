#pragma once

#include "Platform/Linux/AtspiBusElement.h"

#include <QObject>

#include <QCoroTask>

#include <memory>

class QDBusMessage;

namespace Quillo {

// Watches one element of another application for edits of its text and changes of its
// selection ("object:text-changed", "object:text-selection-changed"): the AT-SPI registry is told
// that this process listens, so that the application sends the events, and the bus delivers only
// those whose source is the element. Once an event came, the element counts as changed for good.
// Main thread only.
class AtspiEditWatch final : public QObject
{
    Q_OBJECT

public:
    // Starts watching; none when the registry or the bus refused.
    static QCoro::Task<std::unique_ptr<AtspiEditWatch>> start(AtspiBusElement element);
    ~AtspiEditWatch() override;

    bool changed() const { return m_changed; }

private Q_SLOTS:
    void eventArrived(const QDBusMessage &event);

private:
    explicit AtspiEditWatch(AtspiBusElement element);
    bool subscribe(QDBusConnection &bus);

    const AtspiBusElement element;
    bool listening = false;
    bool m_changed = false;
};

} // namespace Quillo
