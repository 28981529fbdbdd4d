#pragma once

#include "Support/DelayedAction.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace Quillo {

class AskSession;
class Clock;
class Pasteboard;

// The Ask result view's copy buttons, for the exchange it was built for: a copy writes the text
// to the pasteboard and shows a notice, "ask.copied" for 2 s after the last successful copy, or
// "ask.copy_failed" until the next copy. A copy for another exchange, for a session without a
// result or failure, or while a generation runs, does nothing.
class AskCopyAction final : public QObject
{
    Q_OBJECT

public:
    AskCopyAction(const AskSession &session, QUuid presentationID, Pasteboard &pasteboard,
        Clock &clock, QObject *parent = nullptr);

    void copy(const QString &text);

    // Already localized: a notice on screen keeps its language.
    const std::optional<QString> &message() const { return m_message; }

Q_SIGNALS:
    void messageChanged();

private:
    void setMessage(std::optional<QString> message);

    const AskSession &session;
    const QUuid presentationID;
    Pasteboard &pasteboard;
    DelayedAction clearing;
    std::optional<QString> m_message;
};

} // namespace Quillo
