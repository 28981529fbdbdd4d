#include "Platform/Linux/EwmhWorkspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSocketNotifier>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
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
        return valueOf(reply.get(), type, format);
    }

    static QByteArray valueOf(const xcb_get_property_reply_t *reply, xcb_atom_t type, quint8 format)
    {
        if (!reply || reply->type != type || reply->format != format)
            return {};
        const int length = xcb_get_property_value_length(reply);
        return QByteArray(static_cast<const char *>(xcb_get_property_value(
                              const_cast<xcb_get_property_reply_t *>(reply))),
            length);
    }

private:
    xcb_connection_t *const connection;
    const xcb_atom_t type;
    xcb_get_property_cookie_t cookie {};
    bool pending = false;
};

std::optional<quint32> cardinalIn(const QByteArray &value)
{
    if (value.size() < qsizetype(sizeof(quint32)))
        return std::nullopt;
    quint32 number = 0;
    std::memcpy(&number, value.constData(), sizeof number);
    return number;
}

std::optional<quint32> readCardinal(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return cardinalIn(PropertyRequest(connection, window, property, type, 4).value(32));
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
std::optional<QString> classNameIn(const QByteArray &value)
{
    const QList<QByteArray> names = value.split('\0');
    for (qsizetype index : {1, 0}) {
        if (index < names.size() && !names[index].isEmpty())
            return QString::fromLocal8Bit(names[index]);
    }
    return std::nullopt;
}

// The answer to a property question whose reply has arrived, or none while it has not; an
// answered question is closed.
std::optional<ReplyPointer<xcb_get_property_reply_t>> arrivedProperty(
    xcb_connection_t *connection, std::optional<unsigned int> &question)
{
    if (!question)
        return std::nullopt;
    void *reply = nullptr;
    if (!xcb_poll_for_reply(connection, *question, &reply, nullptr))
        return std::nullopt;
    question.reset();
    return ReplyPointer<xcb_get_property_reply_t>(static_cast<xcb_get_property_reply_t *>(reply));
}

void dropQuestion(xcb_connection_t *connection, std::optional<unsigned int> &question)
{
    if (question)
        xcb_discard_reply(connection, *question);
    question.reset();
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
    // capture at a shortcut's press finds the connection open and the application in front
    // already read.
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
    // Changes of the active window come as property changes of the root window; the first
    // reading is asked once the atoms have answered, so it is newer than any change before it.
    const quint32 rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &rootEvents);
    for (std::size_t index = 0; index < atomCount; ++index) {
        const char *const name = atomNames[index];
        atomRequests[index]
            = xcb_intern_atom(connection, true, quint16(std::strlen(name)), name).sequence;
    }
    atomAnswered = {};
    atomsAnswered = false;
    xcb_flush(connection);
    if (QCoreApplication::instance()) {
        notifier = std::make_unique<QSocketNotifier>(
            xcb_get_file_descriptor(connection), QSocketNotifier::Read);
        QObject::connect(
            notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { takeAnswers(); });
    }
    return true;
}

void EwmhWorkspace::disconnect()
{
    notifier.reset();
    questions = {};
    watchedWindow = XCB_WINDOW_NONE;
    front.reset();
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
            if (atomAnswered[index])
                continue;
            atomAnswered[index] = true;
            const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
                connection, xcb_intern_atom_cookie_t {atomRequests[index]}, nullptr));
            atoms[index] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }
    return atoms[std::size_t(which)];
}

void EwmhWorkspace::takeAnswers()
{
    if (!connection)
        return;
    if (xcb_connection_has_error(connection)) {
        // A closed socket reads as ready for ever; the next question connects again.
        if (notifier)
            notifier->setEnabled(false);
        return;
    }
    while (const ReplyPointer<xcb_generic_event_t> event {xcb_poll_for_event(connection)})
        handleEvent(event.get());
    if (!atomsAnswered) {
        bool all = true;
        for (std::size_t index = 0; index < atomCount; ++index) {
            if (atomAnswered[index])
                continue;
            void *reply = nullptr;
            if (!xcb_poll_for_reply(connection, atomRequests[index], &reply, nullptr)) {
                all = false;
                break;
            }
            const ReplyPointer<xcb_intern_atom_reply_t> answer(
                static_cast<xcb_intern_atom_reply_t *>(reply));
            atomAnswered[index] = true;
            atoms[index] = answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        atomsAnswered = all;
    }
    if (atomsAnswered && !front && !questions.activeWindow && !questions.processId
        && !questions.windowClass)
        askActiveWindow();
    if (auto reply = arrivedProperty(connection, questions.activeWindow)) {
        const auto window = cardinalIn(PropertyRequest::valueOf(reply->get(), XCB_ATOM_WINDOW, 32));
        const quint32 active = window.value_or(XCB_WINDOW_NONE);
        // Changes of the process or class of the window in front are followed as well.
        if (active != watchedWindow) {
            const quint32 none = XCB_EVENT_MASK_NO_EVENT;
            const quint32 changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
            if (watchedWindow != XCB_WINDOW_NONE)
                xcb_change_window_attributes(connection, watchedWindow, XCB_CW_EVENT_MASK, &none);
            if (active != XCB_WINDOW_NONE)
                xcb_change_window_attributes(connection, active, XCB_CW_EVENT_MASK, &changes);
            watchedWindow = active;
        }
        if (active == XCB_WINDOW_NONE)
            front = std::optional<RunningApplication>();
        else
            askAboutWindow();
    }
    if (questions.windowClass && !questions.activeWindow) {
        // The class was asked after the process: once its answer is in, both are.
        if (auto classReply = arrivedProperty(connection, questions.windowClass)) {
            const auto processReply = arrivedProperty(connection, questions.processId);
            const auto processId = processReply
                ? cardinalIn(PropertyRequest::valueOf(processReply->get(), XCB_ATOM_CARDINAL, 32))
                : std::nullopt;
            if (!processId || *processId == 0) {
                front = std::optional<RunningApplication>();
            } else {
                front = RunningApplication {
                    .processId = qint64(*processId),
                    .launchDate = launchDate(qint64(*processId)),
                    .localizedName
                    = classNameIn(PropertyRequest::valueOf(classReply->get(), XCB_ATOM_STRING, 8)),
                };
            }
        }
    }
    xcb_flush(connection);
}

void EwmhWorkspace::handleEvent(const void *event)
{
    const auto *generic = static_cast<const xcb_generic_event_t *>(event);
    // Errors of the watch on a window that is gone, and all other events, need nothing.
    if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY || !atomsAnswered)
        return;
    const auto *change = static_cast<const xcb_property_notify_event_t *>(event);
    if (change->window == root && change->atom == atoms[std::size_t(Atom::activeWindow)]) {
        askActiveWindow();
    } else if (change->window == watchedWindow && watchedWindow != XCB_WINDOW_NONE
        && (change->atom == atoms[std::size_t(Atom::processId)]
            || change->atom == XCB_ATOM_WM_CLASS)
        && !questions.activeWindow) {
        askAboutWindow();
    }
}

void EwmhWorkspace::forgetQuestions()
{
    dropQuestion(connection, questions.activeWindow);
    dropQuestion(connection, questions.processId);
    dropQuestion(connection, questions.windowClass);
    front.reset();
}

void EwmhWorkspace::askActiveWindow()
{
    forgetQuestions();
    const xcb_atom_t property = atoms[std::size_t(Atom::activeWindow)];
    if (property == XCB_ATOM_NONE) {
        // No window manager has named an active window yet.
        front = std::optional<RunningApplication>();
        return;
    }
    questions.activeWindow
        = xcb_get_property(connection, false, root, property, XCB_ATOM_WINDOW, 0, 1).sequence;
}

void EwmhWorkspace::askAboutWindow()
{
    forgetQuestions();
    const xcb_atom_t processProperty = atoms[std::size_t(Atom::processId)];
    if (processProperty == XCB_ATOM_NONE) {
        front = std::optional<RunningApplication>();
        return;
    }
    constexpr quint32 classLength = 512;
    questions.processId = xcb_get_property(
        connection, false, watchedWindow, processProperty, XCB_ATOM_CARDINAL, 0, 1)
                              .sequence;
    questions.windowClass = xcb_get_property(connection, false, watchedWindow, XCB_ATOM_WM_CLASS,
        XCB_ATOM_STRING, 0, classLength / 4 + 1)
                                .sequence;
}

void EwmhWorkspace::awaitFront()
{
    const auto deadline = std::chrono::steady_clock::now() + readLimit;
    takeAnswers();
    while (!front && !xcb_connection_has_error(connection)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return;
        pollfd socket {.fd = xcb_get_file_descriptor(connection), .events = POLLIN, .revents = 0};
        ::poll(&socket, 1, int(left.count()));
        takeAnswers();
    }
}

std::optional<RunningApplication> EwmhWorkspace::frontmostApplication()
{
    if (!connect())
        return std::nullopt;
    awaitFront();
    // A reading that did not arrive in time says nothing: the next question waits for it again.
    return front.value_or(std::nullopt);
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
    const bool requested = window && requestActivation(*window);
    // The waits for the answers above read in events that the socket no longer announces.
    takeAnswers();
    return requested;
}

bool EwmhWorkspace::activateOtherApplication(qint64 processId)
{
    if (!connect())
        return false;
    const QList<quint32> windows = stackedWindows();
    bool requested = false;
    for (auto candidate = windows.crbegin(); candidate != windows.crend(); ++candidate) {
        if (readCardinal(connection, *candidate, atom(Atom::processId), XCB_ATOM_CARDINAL)
                != quint32(processId)
            && isOrdinaryWindow(*candidate)) {
            requested = requestActivation(*candidate);
            break;
        }
    }
    // The waits for the answers above read in events that the socket no longer announces.
    takeAnswers();
    return requested;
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
