#include "FuzzInput.h"
#include "Platform/Linux/LocalInstanceChannel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Quillo;

// The input as what a local peer sent the running instance, read as its channel reads it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray received = Fuzz::bytes(data, size);
    const LocalInstanceChannel::Frame frame = LocalInstanceChannel::readFrame(received);
    if (frame.state != LocalInstanceChannel::Frame::State::complete)
        return 0;
    // A complete frame lies within what arrived and needs every byte of it: one byte fewer is
    // still incomplete. Written again, the request it holds reads back the same.
    if (frame.length < 4 || frame.length > received.size()
        || LocalInstanceChannel::readFrame(received.first(frame.length - 1)).state
            != LocalInstanceChannel::Frame::State::incomplete)
        std::abort();
    const QByteArray again = LocalInstanceChannel::frame(frame.request);
    const LocalInstanceChannel::Frame reread = LocalInstanceChannel::readFrame(again);
    if (reread.state != LocalInstanceChannel::Frame::State::complete
        || reread.request != frame.request || reread.length != again.size())
        std::abort();
    return 0;
}
