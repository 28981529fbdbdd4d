/*
 * Turns each vocabulary operation into one HTTP request and its reply into a snapshot, an import
 * response or an error. The calls that return a snapshot go through sendForSnapshot, and the
 * import calls send directly because its reply has another form. Beneath both, send resolves the
 * route, adds the session token and sorts the outcome into a body, a cancellation or a failure.
 * Replies outside 2xx are mapped by failure, from the status and, for 400 and 409, the error code
 * in the body.
 */
#include "Vocabulary/PocketBasePersonalVocabularyClient.h"

#include "Backend/CloudRequestID.h"
#include "Vocabulary/PersonalVocabularyWire.h"

#include <QUuid>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

const QString termsRoute = u"api/quillo/v1/vocabulary/terms"_s;
const QString importRoute = u"api/quillo/v1/vocabulary/import"_s;

// The route of one term. A valid id is letters and digits and passes unchanged; anything else
// stays one path segment.
QString termRoute(const QString &id)
{
    // An id of a/b becomes a%2Fb, so its slash does not start a new segment. The result is pure
    // ASCII, which makes the Latin-1 conversions here and in routeURL lossless.
    return termsRoute + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

PocketBasePersonalVocabularyClient::PocketBasePersonalVocabularyClient(
    QString baseURL, CloudSessionConfiguration configuration)
    : baseURL(std::move(baseURL)), configuration(std::move(configuration))
{ }

QCoro::Task<PersonalVocabularySnapshotResult> PocketBasePersonalVocabularyClient::fetchTerms(
    QString sessionToken, std::stop_token stop)
{
    return sendForSnapshot(
        "GET", termsRoute, std::nullopt, std::move(sessionToken), std::move(stop));
}

QCoro::Task<PersonalVocabularySnapshotResult> PocketBasePersonalVocabularyClient::addTerm(
    QString term, QString sessionToken, std::stop_token stop)
{
    // A new client term id is made for each call, so calling again for the same term sends a
    // different id.
    return sendForSnapshot("POST", termsRoute,
        PersonalVocabularyWire::addTermBody(cloudRequestID(QUuid::createUuid()), term),
        std::move(sessionToken), std::move(stop));
}

QCoro::Task<PersonalVocabularySnapshotResult> PocketBasePersonalVocabularyClient::updateTerm(
    QString id, QString term, QString sessionToken, std::stop_token stop)
{
    return sendForSnapshot("PATCH", termRoute(id), PersonalVocabularyWire::updateTermBody(term),
        std::move(sessionToken), std::move(stop));
}

QCoro::Task<PersonalVocabularySnapshotResult> PocketBasePersonalVocabularyClient::deleteTerm(
    QString id, QString sessionToken, std::stop_token stop)
{
    return sendForSnapshot(
        "DELETE", termRoute(id), std::nullopt, std::move(sessionToken), std::move(stop));
}

QCoro::Task<PersonalVocabularySnapshotResult> PocketBasePersonalVocabularyClient::clearTerms(
    QString sessionToken, std::stop_token stop)
{
    // Differs from deleteTerm only in the route: without an id after it, the DELETE is for the
    // whole list.
    return sendForSnapshot(
        "DELETE", termsRoute, std::nullopt, std::move(sessionToken), std::move(stop));
}

QCoro::Task<PersonalVocabularyImportResult> PocketBasePersonalVocabularyClient::importTerms(
    QList<PersonalVocabularyImportRequestItem> items, QString sessionToken, std::stop_token stop)
{
    const auto sent = co_await send("POST", importRoute, PersonalVocabularyWire::importBody(items),
        std::move(sessionToken), std::move(stop));
    if (!sent) {
        // The backend's vocabulary_limit_reached arrives here as totalCharacterLimit. Only the
        // import gives it another meaning; addTerm and updateTerm pass it on unchanged.
        if (sent.error() == PersonalVocabularyFailure(PersonalVocabularyError::totalCharacterLimit))
            co_return PersonalVocabularyError::importCapacityChanged;
        co_return sent.error();
    }
    auto response = PersonalVocabularyWire::readImportResponse(sent.value());
    if (!response)
        co_return PersonalVocabularyError::invalidResponse;
    co_return std::move(*response);
}

// The parameters are taken by value because a coroutine may be suspended after its caller's
// variables are gone. The client itself must still outlive the task.
QCoro::Task<PersonalVocabularySnapshotResult> PocketBasePersonalVocabularyClient::sendForSnapshot(
    QByteArray method, QString route, std::optional<QByteArray> body, QString sessionToken,
    std::stop_token stop) const
{
    const auto sent = co_await send(std::move(method), std::move(route), std::move(body),
        std::move(sessionToken), std::move(stop));
    if (!sent)
        co_return sent.error();
    auto snapshot = PersonalVocabularyWire::readSnapshot(sent.value());
    if (!snapshot)
        co_return PersonalVocabularyError::invalidResponse;
    co_return std::move(*snapshot);
}

std::optional<QUrl> PocketBasePersonalVocabularyClient::routeURL(const QString &route) const
{
    const QUrl base(baseURL, QUrl::StrictMode);
    // The route is already percent-encoded, so it is read as encoded text; encoding it again would
    // turn %2F into %252F.
    const QUrl relative = QUrl::fromEncoded(route.toLatin1(), QUrl::StrictMode);
    if (!base.isValid() || base.isRelative() || !relative.isValid())
        return std::nullopt;
    // With a base path of /app/ the terms route ends up under /app/api, with /app it ends up under
    // /api.
    const QUrl resolved = base.resolved(relative);
    if (!resolved.isValid())
        return std::nullopt;
    return resolved;
}

QCoro::Task<Result<QByteArray, PersonalVocabularyFailure>> PocketBasePersonalVocabularyClient::send(
    QByteArray method, QString route, std::optional<QByteArray> body, QString sessionToken,
    std::stop_token stop) const
{
    const auto url = routeURL(route);
    // A base URL without a scheme or a route that does not parse ends here, before any request is
    // made.
    if (!url)
        co_return PersonalVocabularyError::invalidResponse;
    CloudRequest request {
        .url = *url,
        .method = std::move(method),
        .headers = {{"Authorization", sessionToken.toUtf8()}},
        .body = body.value_or(QByteArray()),
        .timeout = timeout,
    };
    // Depends on whether a body was given, not on its length: GET and DELETE pass none and get no
    // content type.
    if (body)
        request.headers.emplaceBack("Content-Type", "application/json");
    const auto sent = co_await performCloudRequest(std::move(request), configuration, stop);
    if (!sent) {
        // Cancellation stays apart from the network error, so a caller that stopped the call need
        // not show a failure.
        if (isCancellation(sent.error()))
            co_return Cancellation {};
        co_return PersonalVocabularyError::network;
    }
    const CloudResponse &response = sent.value();
    if (!response.statusCode)
        co_return PersonalVocabularyError::invalidResponse;
    const int status = *response.statusCode;
    if (status >= 200 && status <= 299)
        co_return response.body;
    co_return failure(status, response.body);
}

PersonalVocabularyError PocketBasePersonalVocabularyClient::failure(
    int status, const QByteArray &body)
{
    // The answer for statuses without a case and for codes not known below: 503 gives server, 302
    // and 418 give invalidResponse.
    const PersonalVocabularyError fallback = status >= 500 && status <= 599
        ? PersonalVocabularyError::server
        : PersonalVocabularyError::invalidResponse;
    switch (status) {
    case 401:
    case 403:
        return PersonalVocabularyError::unauthorized;
    case 404:
        return PersonalVocabularyError::backendNotProvisioned;
    case 400: {
        const auto code = PersonalVocabularyWire::readErrorCode(body);
        // If no code could be read, both comparisons are false and the fallback applies, which for
        // a 400 is invalidResponse.
        if (code == u"invalid_term")
            return PersonalVocabularyError::invalidTerm;
        if (code == u"vocabulary_limit_reached")
            return PersonalVocabularyError::totalCharacterLimit;
        return fallback;
    }
    case 409: {
        const auto code = PersonalVocabularyWire::readErrorCode(body);
        // Two refusals share one error: the same term, and the same client term id.
        if (code == u"duplicate_term" || code == u"client_term_conflict")
            return PersonalVocabularyError::duplicateTerm;
        return fallback;
    }
    default:
        return fallback;
    }
}

} // namespace Quillo
