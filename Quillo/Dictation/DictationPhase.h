#pragma once

#include <QString>

namespace Quillo {

// The state of the one dictation, as DictationState holds it.
class DictationPhase
{
public:
    enum class Kind { idle, connecting, listening, finishing, inserted, failed };

    DictationPhase() = default;

    static DictationPhase idle() { return DictationPhase(Kind::idle); }
    static DictationPhase connecting() { return DictationPhase(Kind::connecting); }
    static DictationPhase listening() { return DictationPhase(Kind::listening); }
    static DictationPhase finishing() { return DictationPhase(Kind::finishing); }
    static DictationPhase inserted() { return DictationPhase(Kind::inserted); }
    // The session ended with this localized message.
    static DictationPhase failed(QString message);

    Kind kind() const { return m_kind; }
    // The failure message; empty for every other phase.
    const QString &message() const { return m_message; }

    // Connecting, listening and finishing: a session is running, so settings and the account
    // may not change.
    bool isBusy() const
    {
        return m_kind == Kind::connecting || m_kind == Kind::listening || m_kind == Kind::finishing;
    }

    // The localized status of the phase; a failure's message is not part of it.
    QString statusText() const;

    // Equal kinds, and for failed phases equal messages.
    bool operator==(const DictationPhase &) const = default;

private:
    explicit DictationPhase(Kind kind) : m_kind(kind) { }

    Kind m_kind = Kind::idle;
    QString m_message;
};

} // namespace Quillo
