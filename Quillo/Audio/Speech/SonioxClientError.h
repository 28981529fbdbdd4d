#pragma once

#include <QString>

#include <optional>

namespace Quillo {

// Why the realtime speech client could not deliver a transcript.
struct SonioxClientError
{
    enum class Kind {
        // The service answered with an error object, or turned the upgrade request away.
        server,
        // The operation needs a connected, ready websocket and there is none, or the service
        // could not be reached at all.
        notConnected,
        // A reply could not be read, the client was asked to connect twice, or the start request
        // could not be made.
        invalidResponse,
        // More than 640000 bytes of audio were waiting to be sent.
        audioBufferExceeded,
        // The service did not complete the transcript within the finish wait, or did not open
        // the connection within the connect time-out.
        timedOut,
    };

    Kind kind = Kind::invalidResponse;
    // Only for `server`: the service's "error_type", its "error_message" (or the text of
    // "error.soniox.rejected" when it gave none) and its "request_id". Only the request id is
    // ever shown to the user.
    std::optional<QString> type;
    QString message;
    std::optional<QString> requestID;

    static SonioxClientError server(
        std::optional<QString> type, QString message, std::optional<QString> requestID)
    {
        return {Kind::server, std::move(type), std::move(message), std::move(requestID)};
    }
    static SonioxClientError notConnected() { return {Kind::notConnected, {}, {}, {}}; }
    static SonioxClientError invalidResponse() { return {Kind::invalidResponse, {}, {}, {}}; }
    static SonioxClientError audioBufferExceeded()
    {
        return {Kind::audioBufferExceeded, {}, {}, {}};
    }
    static SonioxClientError timedOut() { return {Kind::timedOut, {}, {}, {}}; }

    bool operator==(const SonioxClientError &) const = default;
};

QString localizationKey(const SonioxClientError &error);
// A server error with a request id names it, so that support can find the request; the
// service's own type and message stay out of the text.
QString localizedDescription(const SonioxClientError &error);

} // namespace Quillo
