#pragma once

#include "Vocabulary/PersonalVocabularySnapshot.h"

#include <QString>
#include <QUuid>

#include <cstdint>

namespace Quillo {

// One term of an import request; the client term id names the term the server creates.
struct PersonalVocabularyImportRequestItem
{
    QUuid clientTermID;
    QString term;

    bool operator==(const PersonalVocabularyImportRequestItem &) const = default;
};

// What the server did with an import. The store checks that it adds up.
struct PersonalVocabularyImportSummary
{
    std::int64_t requested = 0;
    std::int64_t created = 0;
    std::int64_t skippedExisting = 0;

    bool operator==(const PersonalVocabularyImportSummary &) const = default;
};

struct PersonalVocabularyImportResponse
{
    PersonalVocabularySnapshot snapshot;
    PersonalVocabularyImportSummary summary;

    bool operator==(const PersonalVocabularyImportResponse &) const = default;
};

} // namespace Quillo
