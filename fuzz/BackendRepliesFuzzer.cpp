#include "Audio/Speech/QuilloBackendSpeechAuthorizer.h"
#include "Backend/QuilloBackendAskClient.h"
#include "Backend/QuilloBackendFeedbackClient.h"
#include "Backend/QuilloBackendTextProcessingClient.h"
#include "FuzzInput.h"

using namespace Quillo;
using namespace Qt::StringLiterals;

// Every decoder of the product routes' replies, each given the input as a reply of every status
// class it reads a body for. The request id is the one the seed corpus echoes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString requestID = u"5F0C6A3E-9B51-4C2E-8A77-0D3F7C1B2A90"_s;
    for (const int status : {200, 400, 413, 422}) {
        const CloudResponse response {Fuzz::bytes(data, size), status};
        (void)QuilloBackendSpeechAuthorizer::readReply(response, requestID);
        (void)QuilloBackendTextProcessingClient::readReply(response, requestID);
        (void)QuilloBackendAskClient::readReply(response, requestID, true);
        (void)QuilloBackendAskClient::readReply(response, requestID, false);
        (void)QuilloBackendFeedbackClient::readReply(response);
    }
    return 0;
}
