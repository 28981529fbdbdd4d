/*
 * Builds the opening message of a speech connection in two steps: make() puts what varies per call
 * over the defaults, and encoded() turns the value into JSON text. Optional parts stay unset until
 * there is something to send, and an unset one adds no key. The encoded text holds the API key in
 * clear, so it is as secret as the key itself.
 */
#include "Audio/Speech/SonioxStartRequest.h"

#include <nlohmann/json.hpp>

namespace Quillo {

SonioxStartRequest SonioxStartRequest::make(
    QString apiKey, const QStringList &terms, const std::optional<QString> &targetLanguage)
{
    SonioxStartRequest request;
    request.apiKey = std::move(apiKey);
    if (!terms.isEmpty())
        request.context = Context {terms};
    if (targetLanguage)
        request.translation = Translation {.targetLanguage = *targetLanguage};
    return request;
}

QString SonioxStartRequest::encoded() const
{
    nlohmann::json object {
        {"api_key", apiKey.toStdString()},
        {"model", model.toStdString()},
        {"audio_format", audioFormat.toStdString()},
        {"sample_rate", sampleRate},
        {"num_channels", numChannels},
        {"enable_language_identification", enableLanguageIdentification},
        {"enable_endpoint_detection", enableEndpointDetection},
        {"max_endpoint_delay_ms", maxEndpointDelayMS},
    };
    // An empty list counts as no context, however the value was built.
    if (context && !context->terms.isEmpty()) {
        nlohmann::json terms = nlohmann::json::array();
        for (const QString &term : context->terms)
            terms.push_back(term.toStdString());
        // The inner braces form a key and value pair, so the terms a and b give
        // {"terms":["a","b"]}.
        object["context"] = {{"terms", std::move(terms)}};
    }
    if (translation) {
        object["translation"] = {{"type", translation->type.toStdString()},
            {"target_language", translation->targetLanguage.toStdString()}};
    }
    // QString always converts to well-formed UTF-8, so the strict encoder cannot fail here.
    return QString::fromStdString(object.dump());
}

} // namespace Quillo
