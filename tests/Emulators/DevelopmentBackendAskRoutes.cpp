/*
 * Answers assistant requests on the development backend with text computed from the request
 * itself. A request has to pass the authorization check, the check of its members and the checks
 * of their values, and the first failure decides the reply. A good reply has the same four members
 * in both cases, with the one that does not apply left as an empty string.
 */
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentBackendRequestChecks.h"
#include "Emulators/DevelopmentBackendRoutes.h"

#include "Ask/AskInput.h"
#include "Support/Unicode.h"

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using namespace DevelopmentBackendChecks;

// A stand-in for the assistant: with a selection it rewrites the selection (upper-cased), without
// one it answers in Markdown by quoting the instruction.
BackendReply ask(DevelopmentBackend &backend, const BackendRequest &request)
{
    if (!isAuthorized(backend, request))
        return unauthorizedReply();
    const auto body = stringObject(
        request, {"request_id", "instruction", "selected_text", "interface_language"});
    if (!body)
        return errorReply(400, "invalid_request", "The request body is not valid.");
    const QString requestID = stringMember(*body, "request_id");
    const QString instruction = stringMember(*body, "instruction");
    const QString selection = stringMember(*body, "selected_text");
    const QString language = stringMember(*body, "interface_language");
    // Blanks around the instruction neither count towards its limit nor appear in the answer, and
    // an instruction of blanks alone is refused as empty. The selection is measured and used
    // untrimmed.
    const QString trimmedInstruction = Unicode::trimmed(instruction);
    if (!isRequestID(requestID) || trimmedInstruction.isEmpty() || language.isEmpty()
        || Unicode::scalarCount(trimmedInstruction) > AskInput::maximumInstructionLength
        || Unicode::scalarCount(selection) > AskInput::maximumSelectionLength)
        return errorReply(400, "invalid_request", "The request body is not valid.");

    nlohmann::json reply {{"request_id", requestID.toStdString()}};
    // The untrimmed selection decides, so one made of blanks alone still gets a replacement.
    if (selection.isEmpty()) {
        reply["action"] = "answer";
        reply["markdown"] = (u"**You asked:** "_s + trimmedInstruction).toStdString();
        reply["replacement_text"] = "";
    } else {
        reply["action"] = "replace_selection";
        reply["markdown"] = "";
        reply["replacement_text"] = Unicode::uppercased(selection).toStdString();
    }
    return BackendReply::json(200, reply);
}

} // namespace

void installAskRoutes(DevelopmentBackend &backend)
{
    backend.handle("POST", u"api/quillo/v1/assistant/ask"_s,
        [&backend](const BackendRequest &request) { return ask(backend, request); });
}

} // namespace Quillo
