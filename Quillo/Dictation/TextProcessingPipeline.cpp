/*
 * Takes a transcript down one of two paths: text that needs no rewrite is finalized on the spot,
 * while the rest goes to the backend client and the trimmed reply is finalized in the same way.
 * When the send fails, classifyError reduces a transport error to the processing error type, and
 * unprocessed pairs it with the locally finalized transcript. Cancellation and a missing account
 * token end the call without any text.
 */
#include "Dictation/TextProcessingPipeline.h"

#include "Support/Unicode.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Compares a whole grapheme, so a stop that carries a combining mark does not count.
bool isFullStop(const QString &grapheme)
{
    return grapheme == u"."_s || grapheme == u"\u3002"_s;
}

// What a rewrite in `style` is called in the history.
TextProcessingOperation rewriteOperation(const WritingStyle &style)
{
    return style.kind() == WritingStyle::Kind::correction ? TextProcessingOperation::correction
                                                          : TextProcessingOperation::cleanup;
}

TextProcessingMetadata localMetadata(const TextProcessingConfiguration &configuration)
{
    // Translation is tested before the style, so a configuration with both translation and a
    // rewriting style is recorded as a translation.
    if (configuration.translationEnabled)
        return {TextProcessingOperation::translation, configuration.targetLanguage,
            TextProcessingOutcome::success};
    const auto operation = configuration.style.kind() == WritingStyle::Kind::direct
        ? TextProcessingOperation::original
        : rewriteOperation(configuration.style);
    return {operation, std::nullopt, TextProcessingOutcome::success};
}

} // namespace

TextProcessingPipeline::TextProcessingPipeline(std::shared_ptr<CloudTextProcessing> client)
    : client(std::move(client))
{ }

QCoro::Task<Result<TextProcessingResult, TextProcessingPipeline::Failure>>
TextProcessingPipeline::processTranscript(QString transcript,
    TextProcessingConfiguration configuration, std::optional<QString> sessionToken, QUuid sessionID,
    std::stop_token token) const
{
    // Comes before the empty-text case, which would otherwise report success for a session that is
    // already cancelled.
    if (token.stop_requested())
        co_return Cancellation {};
    const QString trimmed = Unicode::trimmed(transcript);
    const bool removePeriod = configuration.removeTrailingPeriod;

    // No token is needed on this path. An empty transcript in a rewriting style still reports that
    // style's operation, with success.
    if (trimmed.isEmpty() || configuration.translationEnabled
        || configuration.style.kind() == WritingStyle::Kind::direct)
        co_return TextProcessingResult {
            finalizeText(trimmed, removePeriod), localMetadata(configuration), std::nullopt};

    // A rewrite needs the account: without it there is no fallback.
    if (!sessionToken || Unicode::trimmed(*sessionToken).isEmpty())
        co_return CloudTextProcessingError::missingAccount;

    const auto operation = rewriteOperation(configuration.style);
    // Capturing by reference holds across the suspension below, because the parameters are taken
    // by value and live in the coroutine frame together with `trimmed`.
    const auto fallback = [&](CloudTextProcessingError failure) {
        return unprocessed(trimmed, configuration, failure);
    };

    // Held here, so that the client outlives the request whatever happens to the pipeline.
    const std::shared_ptr<CloudTextProcessing> rewriter = client;
    const auto reply
        = co_await rewriter->processText(trimmed, configuration, *sessionToken, sessionID, token);
    // A stop that arrived during the wait wins over the reply, even a successful one.
    if (token.stop_requested())
        co_return Cancellation {};
    if (!reply) {
        const auto &failure = reply.error();
        // A cancellation reported by the client must not reach the fallback, which would hand out
        // text for a cancelled session.
        if (std::holds_alternative<Cancellation>(failure))
            co_return Cancellation {};
        if (const auto *cloud = std::get_if<QuilloCloudError>(&failure))
            co_return fallback(classifyError(*cloud));
        co_return fallback(std::get<CloudTextProcessingError>(failure));
    }

    const QString rewritten = Unicode::trimmed(reply.value());
    if (rewritten.isEmpty())
        co_return fallback(CloudTextProcessingError::emptyResponse);
    co_return TextProcessingResult {finalizeText(rewritten, removePeriod),
        {operation, std::nullopt, TextProcessingOutcome::success}, std::nullopt};
}

QString TextProcessingPipeline::finalizeText(const QString &text, bool removeTrailingPeriod)
{
    const QString trimmed = Unicode::trimmed(text);
    if (!removeTrailingPeriod || trimmed.isEmpty())
        return trimmed;
    const QStringList characters = Unicode::graphemes(trimmed);
    if (!isFullStop(characters.last()))
        return trimmed;
    // Looks one grapheme further back: "Wait..." and "Wait.." stay whole, and so does a mix of the
    // two kinds of stop.
    if (characters.size() > 1 && isFullStop(characters[characters.size() - 2]))
        return trimmed;
    // Cuts the last grapheme by its length in UTF-16 units, then trims again for a space that
    // stood before the stop: "Done ." becomes "Done".
    const QString shortened
        = Unicode::trimmed(trimmed.first(trimmed.size() - characters.last().size()));
    return shortened.isEmpty() ? trimmed : shortened;
}

TextProcessingResult TextProcessingPipeline::unprocessed(const QString &text,
    const TextProcessingConfiguration &configuration,
    std::optional<CloudTextProcessingError> failure)
{
    const QString finalized = finalizeText(text, configuration.removeTrailingPeriod);
    // `failure` is dropped here, since these modes have no rewrite that could have failed.
    if (configuration.translationEnabled
        || configuration.style.kind() == WritingStyle::Kind::direct)
        return {finalized, localMetadata(configuration), std::nullopt};
    return {finalized,
        {rewriteOperation(configuration.style), std::nullopt,
            TextProcessingOutcome::cleanupFallback},
        failure};
}

CloudTextProcessingError TextProcessingPipeline::classifyError(
    const std::variant<QuilloCloudError, CloudTextProcessingError> &error)
{
    if (const auto *processing = std::get_if<CloudTextProcessingError>(&error))
        return *processing;
    // Has no default, so a compiler that warns about unhandled enumerators can point here when one
    // is added.
    switch (std::get<QuilloCloudError>(error)) {
    case QuilloCloudError::timedOut:
        return CloudTextProcessingError::timedOut;
    case QuilloCloudError::unavailable:
        return CloudTextProcessingError::network;
    case QuilloCloudError::unauthorized:
    case QuilloCloudError::forbidden:
    case QuilloCloudError::duplicate:
    case QuilloCloudError::rateLimited:
    case QuilloCloudError::invalidResponse:
        break;
    }
    return CloudTextProcessingError::invalidResponse;
}

} // namespace Quillo
