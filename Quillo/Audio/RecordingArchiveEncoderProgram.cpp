#include "Audio/RecordingArchiveEncoderProgram.h"

#include "Support/LoadableModule.h"
#include "Support/Log.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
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

// A descriptor that becomes readable once a stop is requested, so that a wait on the program can
// watch for both. The callback is gone before the descriptor is closed.
class EncoderStopSignal
{
public:
    explicit EncoderStopSignal(std::stop_token stop)
        : descriptor(::eventfd(0, EFD_CLOEXEC))
        , onStop(std::in_place, std::move(stop), Notify {descriptor})
    { }
    ~EncoderStopSignal()
    {
        onStop.reset();
        if (descriptor >= 0)
            ::close(descriptor);
    }
    EncoderStopSignal(const EncoderStopSignal &) = delete;
    EncoderStopSignal &operator=(const EncoderStopSignal &) = delete;

    bool isValid() const { return descriptor >= 0; }
    int fileDescriptor() const { return descriptor; }

private:
    struct Notify
    {
        int descriptor;
        void operator()() const
        {
            if (descriptor >= 0)
                (void)::eventfd_write(descriptor, 1);
        }
    };

    const int descriptor;
    std::optional<std::stop_callback<Notify>> onStop;
};

// Waits until `socket` is ready for `events`, the stop comes, or `limit` has passed.
HelperProgram::Wait waitForProgram(
    int socket, short events, const EncoderStopSignal &stop, std::chrono::milliseconds limit)
{
    return HelperProgram::waitFor(
        socket, events, std::chrono::steady_clock::now() + limit, stop.fileDescriptor());
}

void logUnresponsive(QStringView waitingFor, std::chrono::milliseconds limit)
{
    Log::error(LogCategory::performance,
        LogLine(u"recording_archive_encoder_unresponsive")
            .field(u"waiting_for", waitingFor)
            .field(u"limit_ms", qint64(limit.count())));
}

// One byte from the program within `limit`; none once it has closed its side, failed, not
// answered in time or been stopped.
std::optional<char> receiveAnswer(int socket, const EncoderStopSignal &stop,
    std::chrono::milliseconds limit, QStringView waitingFor)
{
    for (;;) {
        switch (waitForProgram(socket, POLLIN, stop, limit)) {
        case HelperProgram::Wait::ready:
            break;
        case HelperProgram::Wait::stopped:
            return std::nullopt;
        case HelperProgram::Wait::timedOut:
            logUnresponsive(waitingFor, limit);
            return std::nullopt;
        }
        char answer = 0;
        const ssize_t count = ::recv(socket, &answer, 1, MSG_DONTWAIT);
        if (count == 1)
            return answer;
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return std::nullopt;
    }
}

// The running encoder program of one file: the PCM goes to its socket. Every wait on the program
// ends at the response limit or at the stop; the program is killed when the encoding ends.
class EncoderProcess final : public RecordingArchiveEncoding
{
public:
    EncoderProcess(
        pid_t process, int socket, std::stop_token stop, std::chrono::milliseconds responseLimit)
        : process(process), socket(socket), stopped(std::move(stop)), responseLimit(responseLimit)
    { }
    ~EncoderProcess() override
    {
        ::close(socket);
        if (running)
            HelperProgram::end(process, true);
    }

    EncoderProcess(const EncoderProcess &) = delete;
    EncoderProcess &operator=(const EncoderProcess &) = delete;

    // Waits for the program's ready answer.
    bool awaitReady()
    {
        if (!stopped.isValid())
            return false;
        return receiveAnswer(socket, stopped, responseLimit, u"ready") == programReady;
    }

    bool write(QByteArrayView pcm) override
    {
        qsizetype sent = 0;
        while (sent < pcm.size()) {
            switch (waitForProgram(socket, POLLOUT, stopped, responseLimit)) {
            case HelperProgram::Wait::ready:
                break;
            case HelperProgram::Wait::stopped:
                return false;
            case HelperProgram::Wait::timedOut:
                logUnresponsive(u"pcm", responseLimit);
                return false;
            }
            const ssize_t count = ::send(
                socket, pcm.data() + sent, size_t(pcm.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (count < 0)
                return false;
            sent += count;
        }
        return true;
    }

    // The program encodes what is left once the PCM has ended, completes the file, answers and
    // exits; it is ended all the same, so that nothing waits on its exit.
    bool finish() override
    {
        const bool completed = ::shutdown(socket, SHUT_WR) == 0
            && receiveAnswer(socket, stopped, responseLimit, u"finish") == programFinished;
        HelperProgram::end(process, true);
        running = false;
        return completed;
    }

private:
    const pid_t process;
    const int socket;
    const EncoderStopSignal stopped;
    const std::chrono::milliseconds responseLimit;
    bool running = true;
};

} // namespace

RecordingArchiveEncoderProgram::RecordingArchiveEncoderProgram(
    QStringList candidatePaths, std::chrono::milliseconds responseLimit)
    : program(std::move(candidatePaths), u"recording_archive_encoder_missing"_s)
    , responseLimit(responseLimit)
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
    auto encoder = std::make_unique<EncoderProcess>(process, sockets[0], stop, responseLimit);
    if (!encoder->awaitReady()) {
        if (stop.stop_requested())
            Log::info(LogCategory::performance, LogLine(u"recording_archive_encoder_not_ready"));
        return nullptr;
    }
    return encoder;
}

} // namespace Quillo
