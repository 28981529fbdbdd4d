#pragma once

#include "Support/Result.h"
#include "Vocabulary/PersonalVocabularyError.h"
#include "Vocabulary/PersonalVocabularyImportResponse.h"
#include "Vocabulary/PersonalVocabularySnapshot.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <stop_token>

namespace Quillo {

using PersonalVocabularyFailure = Failure<PersonalVocabularyError>;
using PersonalVocabularySnapshotResult
    = Result<PersonalVocabularySnapshot, PersonalVocabularyFailure>;
using PersonalVocabularyImportResult
    = Result<PersonalVocabularyImportResponse, PersonalVocabularyFailure>;

// The signed-in user's vocabulary on the backend. Every call is one request that either ends
// with the whole vocabulary after it (the import also with its summary), or fails with a
// vocabulary error or, once `stop` is requested, a cancellation. `sessionToken` is the account's.
class PersonalVocabularyServing
{
public:
    virtual ~PersonalVocabularyServing() = default;

    virtual QCoro::Task<PersonalVocabularySnapshotResult> fetchTerms(
        QString sessionToken, std::stop_token stop)
        = 0;
    // `term` as the user typed it: the server normalises it. Each call names the new term with
    // a new client term id.
    virtual QCoro::Task<PersonalVocabularySnapshotResult> addTerm(
        QString term, QString sessionToken, std::stop_token stop)
        = 0;
    virtual QCoro::Task<PersonalVocabularySnapshotResult> updateTerm(
        QString id, QString term, QString sessionToken, std::stop_token stop)
        = 0;
    virtual QCoro::Task<PersonalVocabularySnapshotResult> deleteTerm(
        QString id, QString sessionToken, std::stop_token stop)
        = 0;
    virtual QCoro::Task<PersonalVocabularySnapshotResult> clearTerms(
        QString sessionToken, std::stop_token stop)
        = 0;
    virtual QCoro::Task<PersonalVocabularyImportResult> importTerms(
        QList<PersonalVocabularyImportRequestItem> items, QString sessionToken,
        std::stop_token stop)
        = 0;
};

} // namespace Quillo
