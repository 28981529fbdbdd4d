#pragma once

#include "Backend/CloudTextProcessing.h"
#include "TextProcessing/TextProcessingConfiguration.h"
#include "TextProcessing/TextProcessingResult.h"

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace Quillo {

// Turns the final transcript of a session into the text to deliver: finalized locally for a
// translation, the direct style or an empty transcript, else rewritten by the backend in the
// session's writing style, with the locally finalized transcript as the fallback when the rewrite
// fails. Keeps no state between calls.
class TextProcessingPipeline final
{
public:
    // Why no text came out at all: the session was cancelled, or a rewrite was needed without an
    // account token. Every other failure becomes a fallback result.
    using Failure = std::variant<Cancellation, CloudTextProcessingError>;

    explicit TextProcessingPipeline(std::shared_ptr<CloudTextProcessing> client);

    // `sessionToken` is a secret; `sessionID` is the request id the backend echoes.
    QCoro::Task<Result<TextProcessingResult, Failure>> processTranscript(QString transcript,
        TextProcessingConfiguration configuration, std::optional<QString> sessionToken,
        QUuid sessionID, std::stop_token token) const;

    // Trims the text and, with `removeTrailingPeriod`, drops one final "." or "。" unless it ends
    // an ellipsis or a doubled stop, or is all there is.
    static QString finalizeText(const QString &text, bool removeTrailingPeriod);
    // `text` finalized locally, as the result a rewrite falls back to with `failure`; for a
    // translation or the direct style, the result they always have.
    static TextProcessingResult unprocessed(const QString &text,
        const TextProcessingConfiguration &configuration,
        std::optional<CloudTextProcessingError> failure);
    // The reason a rewrite failed, as the history and the copy panel show it. A transport
    // failure of the send is a time-out or a network error.
    static CloudTextProcessingError classifyError(
        const std::variant<QuilloCloudError, CloudTextProcessingError> &error);

private:
    std::shared_ptr<CloudTextProcessing> client;
};

} // namespace Quillo
