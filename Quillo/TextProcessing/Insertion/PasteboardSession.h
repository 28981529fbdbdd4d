#pragma once

#include "Platform/Pasteboard.h"

#include <QString>

namespace Quillo {

// One paste's hold on the pasteboard: what the pasteboard held before, the text put there for
// the paste, and a marker unique to this paste that tells our item from anything written since.
class PasteboardSession final
{
public:
    // The type that carries the marker; it also lets clipboard managers recognise the item.
    static inline const QString sessionType
        = QStringLiteral("app.quillo.mac.text-insertion-session");

    // Snapshots the pasteboard and makes a fresh marker; writes nothing.
    PasteboardSession(Pasteboard &pasteboard, QString text);

    // Replaces the pasteboard's contents with one item: the text as plain text and the marker
    // under the session type. On refusal puts the snapshot back; false then.
    bool write();
    // Whether the pasteboard still holds this session's item: nobody has written since.
    bool isStillOurs() const;
    // Puts the snapshot back unless someone else has written to the pasteboard since.
    void restoreIfStillOurs();

    const PasteboardSnapshot &snapshot() const { return m_snapshot; }
    const QString &text() const { return m_text; }
    // A UUID in upper-case canonical form.
    const QString &marker() const { return m_marker; }

private:
    Pasteboard &pasteboard;
    PasteboardSnapshot m_snapshot;
    QString m_text;
    QString m_marker;
};

} // namespace Quillo
