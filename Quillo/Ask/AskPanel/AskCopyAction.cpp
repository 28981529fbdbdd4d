/*
 * Guards a pasteboard write by the exchange's id and keeps the resulting notice, which a delayed
 * action removes after a success.
 */
#include "Ask/AskPanel/AskCopyAction.h"

#include "Ask/Exchange/AskSession.h"
#include "Localization/L10n.h"
#include "Platform/Pasteboard.h"
#include "Support/Publish.h"

using namespace std::chrono_literals;

namespace Quillo {

AskCopyAction::AskCopyAction(const AskSession &session, QUuid presentationID,
    Pasteboard &pasteboard, Clock &clock, QObject *parent)
    : QObject(parent)
    , session(session)
    , presentationID(presentationID)
    , pasteboard(pasteboard)
    , clearing(clock)
{ }

void AskCopyAction::copy(const QString &text)
{
    if (session.id() != presentationID || !session.hasContent() || session.isGenerating())
        return;
    const bool written = pasteboard.write({{{Pasteboard::plainTextType, text.toUtf8()}}});
    setMessage(L10n::string(written ? u"ask.copied" : u"ask.copy_failed"));
    // The earlier copy's timer goes first: after a success at 0 s and a failure at 1 s, it would
    // otherwise wipe the failure notice at 2 s.
    clearing.cancel();
    if (written)
        clearing.schedule(2s, [this] { setMessage(std::nullopt); });
}

void AskCopyAction::setMessage(std::optional<QString> message)
{
    publish(*this, m_message, std::move(message), &AskCopyAction::messageChanged);
}

} // namespace Quillo
