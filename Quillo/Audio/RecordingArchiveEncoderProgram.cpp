#include "Audio/RecordingArchiveEncoderProgram.h"

#include "Support/LoadableModule.h"
#include "Support/Log.h"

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

// The descriptors the encoder program reads: the PCM and its answers on one socket, the file.
constexpr int programSocket = 0;
constexpr int programFile = 3;
// What the program answers once its encoder is set up, and once the file is complete.
constexpr char programReady = 'r';
constexpr char programFinished = 'f';

// One byte from the program; none once it has closed its side or failed.
std::optional<char> receiveAnswer(int socket)
{
    char answer = 0;
    for (;;) {
        const ssize_t count = ::recv(socket, &answer, 1, 0);
        if (count == 1)
            return answer;
        if (count < 0 && errno == EINTR)
            continue;
        return std::nullopt;
    }
}

// The running encoder program of one file: the PCM goes to its socket.
class EncoderProcess final : public RecordingArchiveEncoding
{
public:
    EncoderProcess(pid_t process, int socket) : process(process), socket(socket) { }
    ~EncoderProcess() override
    {
        ::close(socket);
        if (running)
            HelperProgram::end(process, true);
    }

    EncoderProcess(const EncoderProcess &) = delete;
    EncoderProcess &operator=(const EncoderProcess &) = delete;

    bool write(QByteArrayView pcm) override
    {
        qsizetype sent = 0;
        while (sent < pcm.size()) {
            const ssize_t count
                = ::send(socket, pcm.data() + sent, size_t(pcm.size() - sent), MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return false;
            sent += count;
        }
        return true;
    }

    // The program encodes what is left once the PCM has ended, completes the file and exits.
    bool finish() override
    {
        if (::shutdown(socket, SHUT_WR) != 0)
            return false;
        const bool completed = receiveAnswer(socket) == programFinished;
        HelperProgram::end(process, !completed);
        running = false;
        return completed;
    }

private:
    const pid_t process;
    const int socket;
    bool running = true;
};

} // namespace

RecordingArchiveEncoderProgram::RecordingArchiveEncoderProgram(QStringList candidatePaths)
    : program(std::move(candidatePaths), u"recording_archive_encoder_missing"_s)
{ }

const RecordingArchiveEncoderProgram &RecordingArchiveEncoderProgram::installed()
{
    static const RecordingArchiveEncoderProgram encoder(
        LoadableModule::installedPaths(QStringLiteral(QUILLO_ENCODER_PROGRAM_NAME)));
    return encoder;
}

std::unique_ptr<RecordingArchiveEncoding> RecordingArchiveEncoderProgram::open(
    int fileDescriptor, std::stop_token stop) const
{
    std::array<int, 2> sockets {};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets.data()) != 0)
        return nullptr;
    const pid_t process = program.start({
        {sockets[1], programSocket},
        {fileDescriptor, programFile},
    });
    ::close(sockets[1]);
    if (process < 0) {
        ::close(sockets[0]);
        return nullptr;
    }
    auto encoder = std::make_unique<EncoderProcess>(process, sockets[0]);

    // The program's answer, unless the stop comes first.
    const int stopped = ::eventfd(0, EFD_CLOEXEC);
    if (stopped < 0)
        return nullptr;
    std::array<pollfd, 2> watched {
        pollfd {sockets[0], POLLIN, 0},
        pollfd {stopped, POLLIN, 0},
    };
    {
        const std::stop_callback onStop(stop, [stopped] { (void)::eventfd_write(stopped, 1); });
        while (::poll(watched.data(), watched.size(), -1) < 0 && errno == EINTR) { }
    }
    const bool isStopped = watched[1].revents != 0;
    ::close(stopped);
    if (isStopped) {
        Log::info(LogCategory::performance, LogLine(u"recording_archive_encoder_not_ready"));
        return nullptr;
    }
    if (receiveAnswer(sockets[0]) != programReady)
        return nullptr;
    return encoder;
}

} // namespace Quillo
