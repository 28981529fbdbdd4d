#pragma once

#include "Backend/QuilloCloudError.h"
#include "Backend/SharedTlsConfiguration.h"
#include "Platform/SocketSendBuffers.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stop_token>
#include <utility>

namespace Quillo {

// How a client's connections travel: the TLS settings (the system's trust store, with the
// certificate authorities QUILLO_EXTRA_CA_CERTS names, or a test backend's CA) and the clock that
// measures time-outs. Made once by the object graph and given to every backend client and the
// speech client, whose copies share one set of TLS settings, made on a thread of their own when the
// first connection asks for them, and the connection kept alive for requests that may be sent
// again; never changed by a send.
struct CloudSessionConfiguration
{
    SharedTlsConfiguration ssl;
    Clock *clock = &SystemClock::shared();
    // Keeps the kernel's send buffer of a request's own connection small, so that an upload's
    // progress follows the bytes leaving; none leaves the system's buffers as they are.
    SocketSendBuffers *sendBuffers = nullptr;

    // From QUILLO_EXTRA_CA_CERTS in the process environment.
    static CloudSessionConfiguration current();
    // The system's roots, looked up one at a time as connections need them, plus every
    // certificate of the PEM file QUILLO_EXTRA_CA_CERTS names (absent or empty: nothing more),
    // read when the TLS settings are made. A file that is missing, not a regular file, unreadable,
    // empty, not made of PEM certificates only or changed while it is read is logged as ignored
    // then; the system's roots alone are trusted. Verification stays on either way.
    static CloudSessionConfiguration resolve(const QHash<QString, QString> &environment);
};

struct CloudRequest
{
    QUrl url;
    QByteArray method = "POST";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // How long the request may go without a byte moving, in either direction, before it fails.
    std::chrono::milliseconds timeout {std::chrono::seconds(60)};
    // The longest reply body read: a reply announced or arriving longer is abandoned at once; a
    // success then fails, any other status is returned without its body.
    std::optional<qint64> maximumReplySize {};
    // A read whose reply may take long (a recording) goes on a connection of its own, so that no
    // other read waits its turn behind it.
    bool takesLong = false;
};

struct CloudResponse
{
    QByteArray body;
    // Absent when the reply was not an HTTP response.
    std::optional<int> statusCode;
};

// The backend's URL for a route: `baseURL` (ending in "/") with the route's path components
// appended, e.g. cloudURL(baseURL, u"api/quillo/v1/auth/exchange").
QUrl cloudURL(const QString &baseURL, QStringView route);

// A POST of a JSON body to a backend route, with the account token as the raw "Authorization"
// value when one is given.
CloudRequest jsonPostRequest(const QString &baseURL, QStringView route, QByteArray body,
    std::chrono::milliseconds timeout, const std::optional<QString> &sessionToken);

// Sends one request. A GET or HEAD without a body goes on the connection the configuration keeps
// alive (sent again on a new connection if the server closed that one meanwhile), one such
// request at a time unless the one under way takes longer than a second; one that `takesLong`
// goes on a connection of its own. Any other request goes on a connection of its own that carries
// it at most once (with the configuration's sendBuffers, its body goes out once the connection has
// a small send buffer, so that the body's progress follows the bytes leaving the machine). A
// connection of its own is kept alive afterwards for reads when the configuration keeps none yet.
// No cookies, no cache, no redirects followed (a 3xx reply is the final reply). Fails with
// `timedOut` when the request's time-out passes on the configuration's clock without a byte of
// the request or the reply moving, `invalidResponse` when a successful reply's body is longer than
// the request allows, `unavailable` for any other transport failure, or a Cancellation when
// `token` is stopped before the reply is returned (the connection is then closed).
QCoro::Task<Result<CloudResponse, Failure<QuilloCloudError>>> performCloudRequest(
    CloudRequest request, CloudSessionConfiguration configuration, std::stop_token token);

// The status rules shared by the speech-session, text and Ask replies: nothing for an
// acceptable reply, otherwise the error.
std::optional<QuilloCloudError> validateCloudResponse(const CloudResponse &response);

} // namespace Quillo
