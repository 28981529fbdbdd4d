#pragma once

#include "Backend/CloudRequest.h"
#include "Vocabulary/PersonalVocabularyServing.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace Quillo {

// The vocabulary routes of the backend ("vocabulary/terms", "vocabulary/import"), each call one
// request through the shared send. Routes resolve against the base URL as relative references
// (a base path without a final "/" loses its last segment). Keeps no state, never retries, logs
// nothing; it reads the replies' form but leaves the vocabulary's rules to the store.
class PocketBasePersonalVocabularyClient final : public PersonalVocabularyServing
{
public:
    static constexpr std::chrono::seconds timeout {30};

    PocketBasePersonalVocabularyClient(QString baseURL, CloudSessionConfiguration configuration);

    QCoro::Task<PersonalVocabularySnapshotResult> fetchTerms(
        QString sessionToken, std::stop_token stop) override;
    QCoro::Task<PersonalVocabularySnapshotResult> addTerm(
        QString term, QString sessionToken, std::stop_token stop) override;
    QCoro::Task<PersonalVocabularySnapshotResult> updateTerm(
        QString id, QString term, QString sessionToken, std::stop_token stop) override;
    QCoro::Task<PersonalVocabularySnapshotResult> deleteTerm(
        QString id, QString sessionToken, std::stop_token stop) override;
    QCoro::Task<PersonalVocabularySnapshotResult> clearTerms(
        QString sessionToken, std::stop_token stop) override;
    // A refusal for the total-character limit means the vocabulary changed since the preview:
    // `importCapacityChanged`.
    QCoro::Task<PersonalVocabularyImportResult> importTerms(
        QList<PersonalVocabularyImportRequestItem> items, QString sessionToken,
        std::stop_token stop) override;

    // The error of a reply outside 2xx: 401 and 403 `unauthorized`, 404 `backendNotProvisioned`,
    // the codes of 400 and 409, else `server` for 5xx and `invalidResponse` otherwise.
    static PersonalVocabularyError failure(int status, const QByteArray &body);

private:
    // The route's URL, or none when it does not resolve.
    std::optional<QUrl> routeURL(const QString &route) const;
    // One request; the reply body of a 2xx, or the call's failure.
    QCoro::Task<Result<QByteArray, PersonalVocabularyFailure>> send(QByteArray method,
        QString route, std::optional<QByteArray> body, QString sessionToken,
        std::stop_token stop) const;
    QCoro::Task<PersonalVocabularySnapshotResult> sendForSnapshot(QByteArray method, QString route,
        std::optional<QByteArray> body, QString sessionToken, std::stop_token stop) const;

    const QString baseURL;
    const CloudSessionConfiguration configuration;
};

} // namespace Quillo
