/*
 * Emulates the text processing service with a single POST route. A request passes through
 * authorisation, the body's shape, the agreement between operation, style, instruction and target,
 * and last a check for blank text; the first failure decides the reply. What passes is rewritten
 * by fixed rules, so the same request gives the same text.
 */
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentBackendRequestChecks.h"
#include "Emulators/DevelopmentBackendRoutes.h"

#include "Support/Unicode.h"
#include "TextProcessing/TranslationTargetLanguage.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using namespace DevelopmentBackendChecks;

// The operation each style asks for outside a translation.
QString operationOfStyle(const QString &style)
{
    if (style == u"direct")
        return u"original"_s;
    if (style == u"correction")
        return u"correction"_s;
    if (style == u"light" || style == u"deep" || style == u"custom")
        return u"cleanup"_s;
    // An empty result marks an unknown style, which processText refuses.
    return {};
}

// A stand-in for the language model, predictable enough for tests to expect: the original
// comes back as sent; a rewrite collapses white space, capitalises the first letter and ends
// the sentence; a translation is marked with its target.
QString processed(const QString &text, const QString &operation, const QString &target)
{
    if (operation == u"original")
        return text;
    // Only the ends are trimmed here: "  a  b " with target T becomes "[T] a  b".
    if (operation == u"translation")
        return u"["_s + target + u"] "_s + Unicode::trimmed(text);
    static const QRegularExpression whitespace(u"\\s+"_s);
    // Trimming first keeps white space at the ends from turning into single spaces: "  hello
    // world " becomes "hello world", and in the end "Hello world."
    QString result = Unicode::trimmed(text).replace(whitespace, u" "_s);
    if (!result.isEmpty())
        result[0] = result[0].toUpper();
    if (!result.isEmpty() && !QStringView(u".!?").contains(result.back()))
        result += u'.';
    return result;
}

BackendReply processText(DevelopmentBackend &backend, const BackendRequest &request)
{
    if (!isAuthorized(backend, request))
        return unauthorizedReply();
    const auto body = stringObject(request,
        {"request_id", "text", "operation", "style", "custom_instruction", "target_language"});
    if (!body)
        return errorReply(400, "invalid_request", "The request body is not valid.");
    const QString requestID = stringMember(*body, "request_id");
    const QString text = stringMember(*body, "text");
    const QString operation = stringMember(*body, "operation");
    const QString style = stringMember(*body, "style");
    const QString instruction = stringMember(*body, "custom_instruction");
    const QString target = stringMember(*body, "target_language");

    const QString styleOperation = operationOfStyle(style);
    const bool translating = operation == u"translation";
    // A translation goes with any known style but needs a known target. Otherwise the operation
    // must be the style's own and the target empty: "deep" with "cleanup" passes, "deep" with
    // "correction" gets 400.
    const bool validOperation = translating
        ? fromRawValue<TranslationTargetLanguage>(target).has_value()
        : operation == styleOperation && target.isEmpty();
    const bool validInstruction
        = style == u"custom" ? !Unicode::trimmed(instruction).isEmpty() : instruction.isEmpty();
    // The test for an empty styleOperation is needed on its own: an unknown style sent with an
    // empty operation would compare equal above.
    if (!isRequestID(requestID) || styleOperation.isEmpty() || !validOperation || !validInstruction)
        return errorReply(400, "invalid_request", "The request body is not valid.");
    // Checked last, so a malformed request with blank text is reported as invalid_request.
    if (Unicode::trimmed(text).isEmpty())
        return errorReply(400, "empty_text", "There is no text to process.");

    return BackendReply::json(200,
        {{"request_id", requestID.toStdString()},
            {"text", processed(text, operation, target).toStdString()}});
}

} // namespace

void installTextRoutes(DevelopmentBackend &backend)
{
    // The handler holds the backend by reference, so the backend must outlive every call to it.
    backend.handle("POST", u"api/quillo/v1/text/process"_s,
        [&backend](const BackendRequest &request) { return processText(backend, request); });
}

} // namespace Quillo
