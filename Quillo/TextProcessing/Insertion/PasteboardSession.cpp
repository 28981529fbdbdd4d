#include "TextProcessing/Insertion/PasteboardSession.h"

#include <QUuid>

#include <utility>

namespace Quillo {

PasteboardSession::PasteboardSession(Pasteboard &pasteboard, QString text)
    : pasteboard(pasteboard)
    , m_snapshot(pasteboard.capture())
    , m_text(std::move(text))
    , m_marker(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{ }

bool PasteboardSession::write()
{
    const PasteboardSnapshot item {{
        {Pasteboard::plainTextType, m_text.toUtf8()},
        {sessionType, m_marker.toUtf8()},
    }};
    if (pasteboard.write(item))
        return true;
    pasteboard.restore(m_snapshot);
    return false;
}

bool PasteboardSession::isStillOurs() const
{
    const auto marker = pasteboard.data(sessionType);
    if (!marker || *marker != m_marker.toUtf8())
        return false;
    const auto text = pasteboard.data(Pasteboard::plainTextType);
    return text && *text == m_text.toUtf8();
}

void PasteboardSession::restoreIfStillOurs()
{
    if (isStillOurs())
        pasteboard.restore(m_snapshot);
}

} // namespace Quillo
