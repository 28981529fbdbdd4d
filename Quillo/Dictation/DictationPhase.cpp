/*
 * Builds the failed phase with its message and looks up the localized status of a phase.
 */
#include "Dictation/DictationPhase.h"

#include "Localization/L10n.h"

#include <utility>

namespace Quillo {

DictationPhase DictationPhase::failed(QString message)
{
    // The constructor takes only a kind, so the message follows; other phases keep it empty.
    DictationPhase phase(Kind::failed);
    phase.m_message = std::move(message);
    return phase;
}

QString DictationPhase::statusText() const
{
    switch (m_kind) {
    case Kind::idle:
        return L10n::string(u"dictation.status.ready");
    case Kind::connecting:
        return L10n::string(u"dictation.status.connecting");
    case Kind::listening:
        return L10n::string(u"dictation.status.listening");
    case Kind::finishing:
        return L10n::string(u"dictation.status.finishing");
    case Kind::inserted:
        return L10n::string(u"dictation.status.inserted");
    case Kind::failed:
        return L10n::string(u"dictation.status.failed");
    }
    // Each kind returns above; a new one needs its own case, as arriving here is undefined
    // behaviour.
    Q_UNREACHABLE();
    return {};
}

} // namespace Quillo
