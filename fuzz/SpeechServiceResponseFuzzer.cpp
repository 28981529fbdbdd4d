#include "Audio/Speech/TranscriptAccumulator.h"
#include "FuzzInput.h"

using namespace Quillo;

// A reply of the realtime speech service, and its tokens merged into a transcript as a
// recording does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<SonioxResponse> response = SonioxResponse::decode(Fuzz::bytes(data, size));
    if (!response || !response->tokens)
        return 0;
    TranscriptAccumulator transcript;
    transcript.appendTokens(*response->tokens);
    transcript.appendTokens(*response->tokens);
    (void)transcript.originalText();
    (void)transcript.translationText();
    return 0;
}
