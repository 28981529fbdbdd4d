/*
 * Captures, restores, writes and reads the X11 CLIPBOARD through Qt. capture() asks Qt for the
 * formats, has offeredTargets() turn the owner's TARGETS atoms into names, and keeps the types
 * that pass both that list and the bookkeeping filter. restore() and write() go the other way,
 * building a fresh QMimeData from a snapshot.
 */
#include "Platform/Linux/QClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Quillo {
namespace {

using namespace Qt::StringLiterals;

// Targets of the selection protocol itself, and ones that name resources on the X server,
// which mean nothing once their owner has let go of the selection.
const QSet<QString> bookkeepingTargets {
    u"TARGETS"_s,
    u"TIMESTAMP"_s,
    u"MULTIPLE"_s,
    u"SAVE_TARGETS"_s,
    u"DELETE"_s,
    u"INSERT_SELECTION"_s,
    u"INSERT_PROPERTY"_s,
    u"BITMAP"_s,
    u"PIXMAP"_s,
    u"DRAWABLE"_s,
    u"COLORMAP"_s,
};

// The targets Qt lists as its one "text/plain" type.
const QStringList textTargets {u"text/plain"_s, u"UTF8_STRING"_s, u"STRING"_s, u"TEXT"_s};

QClipboard *clipboard()
{
    return QGuiApplication::clipboard();
}

// The caller gets ownership; both callers pass the object straight to setMimeData(), which takes
// it over.
QMimeData *mimeData(const PasteboardSnapshot &snapshot)
{
    auto *data = new QMimeData;
    for (const auto &[type, bytes] : snapshot.representations)
        data->setData(type, bytes);
    return data;
}

} // namespace

// `targets` is a packed array of atoms in native byte order: 12 bytes give three atoms, while 10
// bytes are no whole number of them and give nullopt. For capture(), nullopt means "do not
// filter", whereas an empty set would drop every type.
std::optional<QSet<QString>> QClipboardPasteboard::offeredTargets(const QByteArray &targets) const
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || targets.isEmpty() || targets.size() % sizeof(xcb_atom_t) != 0)
        return std::nullopt;
    // All requests are sent before the first reply is awaited, so many atoms cost about one round
    // trip instead of one each.
    QList<xcb_get_atom_name_cookie_t> cookies;
    for (qsizetype offset = 0; offset < targets.size(); offset += sizeof(xcb_atom_t)) {
        xcb_atom_t atom = XCB_ATOM_NONE;
        std::memcpy(&atom, targets.constData() + offset, sizeof atom);
        cookies.append(xcb_get_atom_name(connection, atom));
    }
    QSet<QString> names;
    for (const xcb_get_atom_name_cookie_t cookie : cookies) {
        const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
            xcb_get_atom_name_reply(connection, cookie, nullptr), &std::free);
        // The reply is null when the server rejects an atom; that name is left out and the others
        // still count.
        if (reply) {
            names.insert(QString::fromLatin1(
                xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get())));
        }
    }
    return names;
}

PasteboardSnapshot QClipboardPasteboard::capture()
{
    const QMimeData *current = clipboard()->mimeData(QClipboard::Clipboard);
    if (!current)
        return {};
    const QStringList types = current->formats();
    // What we serve ourselves is exactly what was set; another owner's list needs checking.
    std::optional<QSet<QString>> offered;
    if (!clipboard()->ownsClipboard() && types.contains(u"TARGETS"_s))
        offered = offeredTargets(current->data(u"TARGETS"_s));
    PasteboardSnapshot snapshot;
    for (const QString &type : types) {
        if (bookkeepingTargets.contains(type))
            continue;
        if (offered && !offered->contains(type)) {
            // Qt reports "text/plain" even when the owner lists only UTF8_STRING, say, so any of
            // the text targets vouches for it. Other types need their exact name in the list.
            const bool offeredAsText = type == u"text/plain"_s
                && std::any_of(textTargets.begin(), textTargets.end(),
                    [&](const QString &target) { return offered->contains(target); });
            if (!offeredAsText)
                continue;
        }
        const QByteArray bytes = current->data(type);
        // A type whose data comes back empty is not kept, so a restore will not offer it.
        if (!bytes.isEmpty())
            snapshot.representations.append({type, bytes});
    }
    return snapshot;
}

void QClipboardPasteboard::restore(const PasteboardSnapshot &snapshot)
{
    // An empty snapshot stands for an empty clipboard, so restoring it clears what is there now.
    if (snapshot.representations.isEmpty()) {
        clipboard()->clear(QClipboard::Clipboard);
        return;
    }
    clipboard()->setMimeData(mimeData(snapshot), QClipboard::Clipboard);
}

bool QClipboardPasteboard::write(const PasteboardSnapshot &item)
{
    clipboard()->setMimeData(mimeData(item), QClipboard::Clipboard);
    // The X server refuses the selection only to a request older than the current owner's.
    return clipboard()->ownsClipboard();
}

std::optional<QByteArray> QClipboardPasteboard::data(const QString &type)
{
    const QMimeData *current = clipboard()->mimeData(QClipboard::Clipboard);
    if (!current || !current->hasFormat(type))
        return std::nullopt;
    return current->data(type);
}

} // namespace Quillo
