#pragma once

#include "Support/Clock.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stop_token>

namespace Quillo {

// Lets the requests of one kept-alive connection go one at a time, so that requests made together
// share that connection instead of Qt opening one for each. A request that has waited its
// patience goes beside the slow one, on a connection of its own: a stalled reply holds the others
// back only that long.
class ConnectionTurns final : public QObject
{
    Q_OBJECT

public:
    // A request under way; the next may go once it is destroyed.
    class Turn
    {
    public:
        explicit Turn(ConnectionTurns &turns);
        Turn(Turn &&other) noexcept;
        Turn &operator=(Turn &&other) noexcept;
        ~Turn();

    private:
        void release();

        QPointer<ConnectionTurns> turns;
    };

    // A turn once no other request is under way, or once `patience` has passed on the clock
    // with one still under way; nothing when `token` stops first.
    QCoro::Task<std::optional<Turn>> take(
        std::chrono::milliseconds patience, Clock &clock, std::stop_token token);

Q_SIGNALS:
    void released();

private:
    int underWay = 0;
};

} // namespace Quillo
