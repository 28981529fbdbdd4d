/*
 * Turns one JSON reply of the speech service into typed values, or into nothing at all. The
 * top-level keys are read first, then each element of the token list, and the first key of a wrong
 * type ends the decoding. A caller therefore gets a complete reply or none, never a half-filled
 * one.
 */
#include "Audio/Speech/SonioxResponse.h"

#include "Support/Json.h"

namespace Quillo {
namespace {

// Stores the value even when the type was wrong, so a caller must drop its half-filled struct on
// false. Calls chained with || stop at the first wrong type.
template<typename T>
bool read(const Json::OptionalMember<T> &member, std::optional<T> &into)
{
    into = member.value;
    return !member.wrongType;
}

std::optional<SonioxToken> decodeToken(const nlohmann::json &object)
{
    SonioxToken token;
    const auto text = Json::requiredString(object, "text");
    const auto isFinal = Json::requiredBool(object, "is_final");
    if (!text || !isFinal)
        return std::nullopt;
    token.text = *text;
    token.isFinal = *isFinal;
    if (!read(Json::optionalString(object, "translation_status"), token.translationStatus)
        || !read(Json::optionalString(object, "language"), token.language)
        || !read(Json::optionalString(object, "source_language"), token.sourceLanguage))
        return std::nullopt;
    return token;
}

} // namespace

std::optional<SonioxResponse> SonioxResponse::decode(const QByteArray &bytes)
{
    const auto document = Json::parseObject(bytes);
    if (!document)
        return std::nullopt;
    SonioxResponse response;
    if (!read(Json::optionalBool(*document, "finished"), response.finished)
        || !read(Json::optionalInteger(*document, "error_code"), response.errorCode)
        || !read(Json::optionalString(*document, "error_type"), response.errorType)
        || !read(Json::optionalString(*document, "error_message"), response.errorMessage)
        || !read(Json::optionalString(*document, "request_id"), response.requestID))
        return std::nullopt;

    const auto tokens = document->find("tokens");
    // A null list counts as an absent one and leaves `tokens` unset, while [] gives a present
    // vector with no elements.
    if (tokens != document->end() && !tokens->is_null()) {
        if (!tokens->is_array())
            return std::nullopt;
        std::vector<SonioxToken> decoded;
        decoded.reserve(tokens->size());
        for (const nlohmann::json &element : *tokens) {
            auto token = decodeToken(element);
            if (!token)
                return std::nullopt;
            decoded.push_back(std::move(*token));
        }
        response.tokens = std::move(decoded);
    }
    return response;
}

} // namespace Quillo
