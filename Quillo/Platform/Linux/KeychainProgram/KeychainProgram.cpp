// The keychain program: libsecret, with GIO and the libraries it pulls in, is mapped in this
// process, never in the program that waits. It serves one request (SecretServiceProtocol) read
// from descriptor 0, a socket that it also answers on, and exits; with status 1, without an
// answer, when the request is malformed or the answer cannot be sent. Nothing it reads or
// answers is ever printed.

#include "LibsecretItems.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace Quillo;
using SecretServiceProtocol::Operation;
using SecretServiceProtocol::Status;

constexpr int requestSocket = 0;

// Everything up to the end the caller makes by shutting down its side; none when reading fails.
std::optional<std::string> readRequest()
{
    std::string request;
    std::array<char, 4096> block {};
    for (;;) {
        const ssize_t count = ::read(requestSocket, block.data(), block.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return request;
        request.append(block.data(), size_t(count));
    }
}

// Takes one length-prefixed field off the front of `rest`.
std::optional<std::string> takeField(std::string_view &rest)
{
    SecretServiceProtocol::FieldLength length = 0;
    if (rest.size() < sizeof length)
        return std::nullopt;
    std::memcpy(&length, rest.data(), sizeof length);
    rest.remove_prefix(sizeof length);
    if (rest.size() < length)
        return std::nullopt;
    std::string field(rest.substr(0, length));
    rest.remove_prefix(length);
    return field;
}

bool sendAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::send(requestSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        bytes.remove_prefix(size_t(count));
    }
    return true;
}

} // namespace

int main()
{
    ::close_range(STDERR_FILENO + 1, UINT_MAX, 0);
    const std::optional<std::string> request = readRequest();
    if (!request || request->empty())
        return 1;
    std::string_view rest(*request);
    const auto operation = Operation(rest.front());
    rest.remove_prefix(1);
    const std::optional<std::string> service = takeField(rest);
    const std::optional<std::string> account = takeField(rest);
    if (!service || !account)
        return 1;

    std::string answer(1, char(Status::failed));
    switch (operation) {
    case Operation::read: {
        if (!rest.empty())
            return 1;
        std::string secret;
        answer[0] = char(LibsecretItems::read(*service, *account, secret));
        if (answer[0] == char(Status::success))
            answer += secret;
        break;
    }
    case Operation::store:
        answer[0] = char(LibsecretItems::store(*service, *account, std::string(rest)));
        break;
    case Operation::remove:
        if (!rest.empty())
            return 1;
        answer[0] = char(LibsecretItems::remove(*service, *account));
        break;
    default:
        return 1;
    }
    return sendAll(answer) ? 0 : 1;
}
