// The recording archive's encoder program: FFmpeg's libraries are mapped in this process, never in
// the program that records. It writes the AAC file on descriptor 3 (made and kept by the caller)
// from the PCM read on descriptor 0, a socket that it also answers on: "r" once the container's
// header is written and the PCM may come, "f" once the end of the PCM has been encoded and the
// file completed. It exits with status 1, without the answer, when a step fails.

#include "AacRecordingArchiveEncoder.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

namespace {

constexpr int pcmSocket = 0;
constexpr int archiveFile = 3;

bool answer(char status)
{
    for (;;) {
        if (::send(pcmSocket, &status, 1, MSG_NOSIGNAL) == 1)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

int main()
{
    ::close_range(archiveFile + 1, UINT_MAX, 0);
    const auto encoder = Quillo::AacRecordingArchiveEncoder::open(archiveFile);
    if (!encoder || !answer('r'))
        return 1;
    std::array<char, 64 * 1024> block {};
    // A sample split between two reads waits for its second byte.
    qsizetype held = 0;
    for (;;) {
        const ssize_t count = ::read(pcmSocket, block.data() + held, block.size() - size_t(held));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return 1;
        if (count == 0)
            break;
        const qsizetype available = held + count;
        const qsizetype whole = available & ~qsizetype(1);
        if (!encoder->write(QByteArrayView(block.data(), whole)))
            return 1;
        held = available - whole;
        if (held)
            block[0] = block[size_t(whole)];
    }
    return encoder->finish() && answer('f') ? 0 : 1;
}
