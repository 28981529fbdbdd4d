#pragma once

#include "Vocabulary/PersonalVocabularySnapshot.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Quillo {

// A stored term with a valid server id (derived from `index`), client id and dates.
inline PersonalVocabularyTerm vocabularyTerm(const QString &term, int index = 0)
{
    const QDateTime created(QDate(2026, 3, 1), QTime(9, 30, 0), Qt::UTC);
    return {QStringLiteral("term%1").arg(index, 11, 10, QLatin1Char('0')),
        QStringLiteral("0f8fad5b-d9cb-469f-a165-%1").arg(index, 12, 10, QLatin1Char('0')), term,
        created, created.addSecs(index)};
}

// Stored terms in this order, with distinct ids.
inline QList<PersonalVocabularyTerm> vocabularyTerms(const QStringList &terms)
{
    QList<PersonalVocabularyTerm> items;
    for (const QString &term : terms)
        items.append(vocabularyTerm(term, int(items.size())));
    return items;
}

// A valid snapshot of these terms.
inline PersonalVocabularySnapshot vocabularySnapshot(
    const QStringList &terms, std::int64_t revision = 1)
{
    return {revision, PersonalVocabularyLimits::standard(), vocabularyTerms(terms)};
}

} // namespace Quillo
