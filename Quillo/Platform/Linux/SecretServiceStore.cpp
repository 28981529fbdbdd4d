/*
 * Answers each secret request by starting the keychain program, sending it one request over a
 * socket pair and reading its answer until the other end closes. A read first looks in a cache
 * that holds for one value of a change count, the sum of announced changes and this store's own.
 * Writes and removals go straight to the program and raise that count on both sides of the call.
 * An eventfd, written by stopWaiting() and never read, ends the waits for an answer and makes
 * later calls return at once.
 */
#include "Platform/Linux/SecretServiceStore.h"

#include "Platform/Linux/SecretServiceChangeWatch.h"
#include "Platform/Linux/SecretServiceProtocol.h"
#include "Support/LoadableModule.h"
#include "Support/Log.h"

#include <QThread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

using SecretServiceProtocol::Operation;
using ProgramStatus = SecretServiceProtocol::Status;

// The program reads its request, and answers, on its descriptor 0.
constexpr int programSocket = 0;

// A byte outside the protocol leaves the switch without a match and gives nullopt, which ask()
// turns into `failed`.
std::optional<SecretStoreStatus> storeStatus(char answer)
{
    // There is no default case, so a compiler can warn when a status is added to the protocol but
    // not here.
    switch (ProgramStatus(answer)) {
    case ProgramStatus::success:
        return SecretStoreStatus::success;
    case ProgramStatus::itemNotFound:
        return SecretStoreStatus::itemNotFound;
    case ProgramStatus::locked:
        return SecretStoreStatus::locked;
    case ProgramStatus::serviceUnavailable:
        return SecretStoreStatus::serviceUnavailable;
    case ProgramStatus::failed:
        return SecretStoreStatus::failed;
    }
    return std::nullopt;
}

void appendField(QByteArray &request, const QString &text)
{
    // The length counts UTF-8 bytes, not QString units: "é" is one unit but is sent with length 2.
    // An empty text is sent as length 0 and no bytes.
    const QByteArray utf8 = text.toUtf8();
    const auto length = SecretServiceProtocol::FieldLength(utf8.size());
    request.append(reinterpret_cast<const char *>(&length), sizeof length);
    request.append(utf8);
}

// False on the first error other than an interruption; part of the bytes may have been sent by
// then.
bool sendAll(int socket, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        // The program may exit before it has read everything. MSG_NOSIGNAL makes that an EPIPE
        // error here; without it SIGPIPE would by default end this process.
        const ssize_t count = ::send(socket, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        // A stream socket may take only part of the bytes: if 3 of 10 were taken, the next round
        // sends the other 7.
        bytes = bytes.sliced(count);
    }
    return true;
}

// Everything up to the end the program makes by exiting; none when reading fails, `deadline`
// passes or `stop` becomes readable first.
std::optional<QByteArray> receiveAll(int socket, HelperProgram::Deadline deadline, int stop)
{
    QByteArray received;
    std::array<char, 4096> block {};
    for (;;) {
        // Waiting before each recv() keeps the blocking socket from holding the call past the
        // deadline or a stop.
        if (HelperProgram::waitFor(socket, POLLIN, deadline, stop) != HelperProgram::Wait::ready)
            return std::nullopt;
        const ssize_t count = ::recv(socket, block.data(), block.size(), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        // Zero bytes mean the other end is closed. What was received may be empty, which ask()
        // treats as a failure.
        if (count == 0)
            return received;
        received.append(block.data(), count);
    }
}

} // namespace

SecretServiceStore::SecretServiceStore()
    : SecretServiceStore(
        LoadableModule::installedPaths(QStringLiteral(QUILLO_KEYCHAIN_PROGRAM_NAME)))
{ }

// The eventfd is -1 if it could not be made; the code that writes, polls or closes it here checks
// for that, and the store then works without a stop.
SecretServiceStore::SecretServiceStore(
    QStringList programPaths, std::chrono::milliseconds answerLimit)
    : program(std::move(programPaths), u"keychain_program_missing"_s)
    , answerLimit(answerLimit)
    , stopSignal(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , watch(std::make_unique<SecretServiceChangeWatch>())
{ }

SecretServiceStore::~SecretServiceStore()
{
    // The last owner may let the store go on a worker thread.
    if (watch->thread() != QThread::currentThread())
        watch.release()->deleteLater();
    if (stopSignal >= 0)
        ::close(stopSignal);
}

void SecretServiceStore::stopWaiting()
{
    // Never read back: the descriptor stays readable.
    const quint64 one = 1;
    if (stopSignal >= 0) {
        // A further call only adds to the eventfd's counter, so stopping twice is the same as
        // stopping once.
        [[maybe_unused]] const ssize_t written = ::write(stopSignal, &one, sizeof one);
    }
}

// Polls with a timeout of 0, so it never waits. Once true it stays true.
bool SecretServiceStore::isStopped() const
{
    pollfd stop {stopSignal, POLLIN, 0};
    return stopSignal >= 0 && ::poll(&stop, 1, 0) == 1;
}

Result<QByteArray, SecretStoreStatus> SecretServiceStore::read(
    const QString &service, const QString &account)
{
    // Checked before the cache, so a stopped store does not even return a secret it remembers.
    if (isStopped())
        return SecretStoreStatus::notResponding;
    if (auto kept = known(service, account))
        return *std::move(kept);
    // Must be taken before the program is asked: taken afterwards, a change made during the call
    // would be included and learn() could keep an outdated answer.
    const quint64 changesBefore = changes();
    Result<QByteArray, SecretStoreStatus> answer = ask(char(Operation::read), service, account);
    learn(changesBefore, service, account, answer);
    return answer;
}

SecretStoreStatus SecretServiceStore::write(
    const QString &service, const QString &account, const QByteArray &secret)
{
    return change(char(Operation::store), service, account, secret);
}

SecretStoreStatus SecretServiceStore::remove(const QString &service, const QString &account)
{
    return change(char(Operation::remove), service, account);
}

SecretStoreStatus SecretServiceStore::change(
    char operation, const QString &service, const QString &account, const QByteArray &secret)
{
    // From a count of 7 this gives 8. A read begun at 7 then finds 8 or 9 and is not kept; one
    // that began and ended at 8 is kept under 8 and dropped when the count reaches 9.
    ++ownChanges;
    const auto answer = ask(operation, service, account, secret);
    // Raised even when ask() failed: a program killed at the deadline may already have changed the
    // item.
    ++ownChanges;
    return answer.hasValue() ? SecretStoreStatus::success : answer.error();
}

quint64 SecretServiceStore::changes() const
{
    // Both parts grow, so an equal sum means that neither has moved.
    return watch->changes() + ownChanges.load();
}

std::optional<Result<QByteArray, SecretStoreStatus>> SecretServiceStore::known(
    const QString &service, const QString &account)
{
    const std::lock_guard lock(knownMutex);
    // The count does not tell which item changed, so a difference drops them all.
    if (knownItems.changes != changes()) {
        knownItems.items.clear();
        return std::nullopt;
    }
    const auto item = knownItems.items.constFind({service, account});
    if (item == knownItems.items.cend())
        return std::nullopt;
    return *item;
}

void SecretServiceStore::learn(quint64 changesBefore, const QString &service,
    const QString &account, const Result<QByteArray, SecretStoreStatus> &read)
{
    // Without announcements a change by another program would go unnoticed and a kept answer could
    // stay wrong.
    if (!watch->isWatching())
        return;
    // Only a secret or its absence is a fact about the item; a locked keyring or a timeout may be
    // over by the next read.
    if (!read.hasValue() && read.error() != SecretStoreStatus::itemNotFound)
        return;
    const std::lock_guard lock(knownMutex);
    // Something changed while the service was asked: the answer may be older than the change.
    if (changes() != changesBefore)
        return;
    // The kept items belong to an older count and must go before the new count is adopted, or they
    // would pass as current.
    if (knownItems.changes != changesBefore) {
        knownItems.items.clear();
        knownItems.changes = changesBefore;
    }
    knownItems.items.insert({service, account}, read);
}

// Runs one request from start to end: start the program, send, receive, wait for its exit, then
// judge the answer. It touches no cache, so the callers do the counting and learning.
Result<QByteArray, SecretStoreStatus> SecretServiceStore::ask(
    char operation, const QString &service, const QString &account, const QByteArray &secret) const
{
    if (isStopped())
        return SecretStoreStatus::notResponding;
    std::array<int, 2> sockets {};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets.data()) != 0)
        return SecretStoreStatus::failed;
    // Taken before the program starts, so its start-up time counts against the limit.
    const HelperProgram::Deadline deadline = std::chrono::steady_clock::now() + answerLimit;
    // The program gets sockets[1] as its descriptor 0. This process must then close its own copy,
    // or receiveAll() would never see the end of the answer.
    const pid_t process = program.start({{sockets[1], programSocket}});
    ::close(sockets[1]);
    if (process < 0) {
        ::close(sockets[0]);
        return SecretStoreStatus::programMissing;
    }

    // Reading service "S" and account "A" makes 11 bytes: 'r', a 4-byte length 1, 'S', a 4-byte
    // length 1, 'A'.
    QByteArray request(1, operation);
    appendField(request, service);
    appendField(request, account);
    request.append(secret);
    // Shutting down the sending side marks the end of the request, which a secret without a length
    // needs; the socket can still receive.
    const bool sent = sendAll(sockets[0], request) && ::shutdown(sockets[0], SHUT_WR) == 0;
    const std::optional<QByteArray> answer
        = sent ? receiveAll(sockets[0], deadline, stopSignal) : std::nullopt;
    ::close(sockets[0]);
    // An answer counts only from a program that went on to exit cleanly: one ended midway may
    // have sent part of a secret.
    const bool exited = HelperProgram::end(process, !answer, deadline, stopSignal);
    // A complete answer from a program that exited is used even if a stop came meanwhile. The stop
    // is tested before the deadline, so it is the one logged when both apply.
    if (sent && !(exited && answer) && isStopped()) {
        Log::error(LogCategory::performance, LogLine(u"keychain_program_stopped"));
        return SecretStoreStatus::notResponding;
    }
    if (sent && std::chrono::steady_clock::now() >= deadline && !(exited && answer)) {
        Log::error(LogCategory::performance,
            LogLine(u"keychain_program_timed_out").field(u"limit_ms", qint64(answerLimit.count())));
        return SecretStoreStatus::notResponding;
    }

    // The emptiness test must come before front(), which needs at least one byte.
    const std::optional<SecretStoreStatus> status
        = exited && answer && !answer->isEmpty() ? storeStatus(answer->front()) : std::nullopt;
    if (!status)
        return SecretStoreStatus::failed;
    if (*status != SecretStoreStatus::success)
        return *status;
    // Drops the status byte: "sabc" gives "abc", and "s" alone gives an empty secret that still
    // counts as success.
    return answer->sliced(1);
}

} // namespace Quillo
