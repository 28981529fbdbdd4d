#include "Platform/Linux/EwmhWorkspace.h"

#include <QFile>
#include <QList>
#include <QString>

#include <xcb/xcb.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Quillo {
namespace {

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};

template<typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

constexpr std::array atomNames {"_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"};

// A property asked of the server; several asked before any is read cost one round trip. Its
// answer is read once, or dropped unread.
class PropertyRequest
{
public:
    PropertyRequest(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
        xcb_atom_t type, quint32 maximumLength)
        : connection(connection), type(type)
    {
        if (property != XCB_ATOM_NONE) {
            cookie = xcb_get_property(
                connection, false, window, property, type, 0, maximumLength / 4 + 1);
            pending = true;
        }
    }
    ~PropertyRequest()
    {
        if (pending)
            xcb_discard_reply(connection, cookie.sequence);
    }
    PropertyRequest(const PropertyRequest &) = delete;
    PropertyRequest &operator=(const PropertyRequest &) = delete;

    // The property's value when it has the type and format asked for; errors answer as absent.
    QByteArray value(quint8 format)
    {
        if (!pending)
            return {};
        pending = false;
        const ReplyPointer<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, cookie, nullptr));
        if (!reply || reply->type != type || reply->format != format)
            return {};
        const int length = xcb_get_property_value_length(reply.get());
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    }

private:
    xcb_connection_t *const connection;
    const xcb_atom_t type;
    xcb_get_property_cookie_t cookie {};
    bool pending = false;
};

std::optional<quint32> cardinalOf(PropertyRequest &request)
{
    const QByteArray value = request.value(32);
    if (value.size() < qsizetype(sizeof(quint32)))
        return std::nullopt;
    quint32 number = 0;
    std::memcpy(&number, value.constData(), sizeof number);
    return number;
}

std::optional<quint32> readCardinal(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    PropertyRequest request(connection, window, property, type, 4);
    return cardinalOf(request);
}

// A property of 32-bit values (windows, atoms), at most `maximumCount` of them.
QList<quint32> readWords(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
    xcb_atom_t type, quint32 maximumCount)
{
    const QByteArray value
        = PropertyRequest(connection, window, property, type, maximumCount * 4).value(32);
    QList<quint32> words;
    for (qsizetype offset = 0; offset + 4 <= value.size(); offset += 4) {
        quint32 word = 0;
        std::memcpy(&word, value.constData() + offset, sizeof word);
        words.append(word);
    }
    return words;
}

// WM_CLASS holds the instance name and then the class name, each ending in a zero byte.
std::optional<QString> classNameOf(PropertyRequest &request)
{
    const QList<QByteArray> names = request.value(8).split('\0');
    for (qsizetype index : {1, 0}) {
        if (index < names.size() && !names[index].isEmpty())
            return QString::fromLocal8Bit(names[index]);
    }
    return std::nullopt;
}

std::optional<qint64> readBootTime()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
            if (ok)
                return seconds;
        }
    }
    return std::nullopt;
}

// The system's boot time, in seconds since the epoch. Read once: the kernel derives it from the
// wall clock, so it moves when the clock is set, and a launch date must stay the same.
std::optional<qint64> bootTime()
{
    static const std::optional<qint64> time = readBootTime();
    return time;
}

} // namespace

EwmhWorkspace::EwmhWorkspace(QByteArray displayName) : displayName(std::move(displayName))
{
    // Connected ahead of the first question, with the atoms asked for and not waited for: a
    // capture at a shortcut's press finds the connection open and the atoms' answers arrived.
    connect();
}

EwmhWorkspace::~EwmhWorkspace()
{
    disconnect();
}

bool EwmhWorkspace::connect()
{
    if (connection && !xcb_connection_has_error(connection))
        return true;
    disconnect();
    if (displayName.isEmpty())
        return false;
    int screenNumber = 0;
    connection = xcb_connect(displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        disconnect();
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skipped = 0; skipped < screenNumber && screens.rem; ++skipped)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        disconnect();
        return false;
    }
    root = screens.data->root;
    for (std::size_t index = 0; index < atomCount; ++index) {
        const char *const name = atomNames[index];
        atomRequests[index]
            = xcb_intern_atom(connection, true, quint16(std::strlen(name)), name).sequence;
    }
    atomsAnswered = false;
    xcb_flush(connection);
    return true;
}

void EwmhWorkspace::disconnect()
{
    if (connection)
        xcb_disconnect(connection);
    connection = nullptr;
}

quint32 EwmhWorkspace::atom(Atom which)
{
    static_assert(atomNames.size() == atomCount);
    if (!atomsAnswered) {
        atomsAnswered = true;
        for (std::size_t index = 0; index < atomCount; ++index) {
            const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
                connection, xcb_intern_atom_cookie_t {atomRequests[index]}, nullptr));
            atoms[index] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }
    return atoms[std::size_t(which)];
}

std::optional<RunningApplication> EwmhWorkspace::frontmostApplication()
{
    if (!connect())
        return std::nullopt;
    const auto window = readCardinal(connection, root, atom(Atom::activeWindow), XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    // Both asked before either answer is awaited.
    PropertyRequest processRequest(
        connection, *window, atom(Atom::processId), XCB_ATOM_CARDINAL, 4);
    PropertyRequest classRequest(connection, *window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 512);
    const auto processId = cardinalOf(processRequest);
    if (!processId || *processId == 0)
        return std::nullopt;
    return RunningApplication {
        .processId = qint64(*processId),
        .launchDate = launchDate(qint64(*processId)),
        .localizedName = classNameOf(classRequest),
    };
}

QList<quint32> EwmhWorkspace::stackedWindows()
{
    constexpr quint32 maximumWindows = 4096;
    return readWords(connection, root, atom(Atom::clientList), XCB_ATOM_WINDOW, maximumWindows);
}

bool EwmhWorkspace::isOrdinaryWindow(quint32 window)
{
    constexpr quint32 maximumAtoms = 64;
    const auto atomList = [&](xcb_atom_t property) {
        return readWords(connection, window, property, XCB_ATOM_ATOM, maximumAtoms);
    };
    if (atomList(atom(Atom::state)).contains(atom(Atom::hiddenState)))
        return false;
    // Without a type a window counts as normal; of several, the first is the one meant.
    const QList<quint32> types = atomList(atom(Atom::windowType));
    return types.isEmpty() || types.front() == atom(Atom::normalType)
        || types.front() == atom(Atom::dialogType);
}

bool EwmhWorkspace::activateApplication(qint64 processId)
{
    if (!connect())
        return false;
    // Bottom to top: the last window of the application is the one the user saw last.
    std::optional<xcb_window_t> window;
    for (const quint32 candidate : stackedWindows()) {
        if (readCardinal(connection, candidate, atom(Atom::processId), XCB_ATOM_CARDINAL)
            == quint32(processId))
            window = candidate;
    }
    return window && requestActivation(*window);
}

bool EwmhWorkspace::activateOtherApplication(qint64 processId)
{
    if (!connect())
        return false;
    const QList<quint32> windows = stackedWindows();
    for (auto candidate = windows.crbegin(); candidate != windows.crend(); ++candidate) {
        if (readCardinal(connection, *candidate, atom(Atom::processId), XCB_ATOM_CARDINAL)
                != quint32(processId)
            && isOrdinaryWindow(*candidate))
            return requestActivation(*candidate);
    }
    return false;
}

bool EwmhWorkspace::requestActivation(quint32 window)
{
    if (atom(Atom::activeWindow) == XCB_ATOM_NONE)
        return false;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(Atom::activeWindow);
    // Source 2: a pager, whose requests window managers follow; the time is unknown.
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, false, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&message));
    return xcb_flush(connection) > 0;
}

std::optional<QDateTime> EwmhWorkspace::launchDate(qint64 processId)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The command name in parentheses may itself hold spaces and parentheses; the fields after
    // it start at the last closing one. The start time is field 22, the 20th after the name.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    constexpr qsizetype startTimeField = 19;
    if (fields.size() <= startTimeField)
        return std::nullopt;
    bool ok = false;
    const qint64 ticks = fields[startTimeField].toLongLong(&ok);
    const auto boot = bootTime();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!ok || !boot || ticksPerSecond <= 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*boot * 1000 + ticks * 1000 / ticksPerSecond, Qt::UTC);
}

} // namespace Quillo
