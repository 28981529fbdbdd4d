#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

namespace Quillo {

// One stored term as the server returns it. `term` is always in normalised form.
struct PersonalVocabularyTerm
{
    // The server's record id: 15 lower-case letters or digits.
    QString id;
    // The UUID the client made when it created the term, in textual form.
    QString clientTermID;
    QString term;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const PersonalVocabularyTerm &) const = default;
};

// The limits the server states. Only `standard` is ever accepted, so every check uses these
// constants and never reads the limits of a snapshot.
struct PersonalVocabularyLimits
{
    std::int64_t maxTerms = 0;
    std::int64_t maxTermCharacters = 0;
    std::int64_t maxTotalCharacters = 0;

    bool operator==(const PersonalVocabularyLimits &) const = default;

    static constexpr std::int64_t standardMaxTerms = 200;
    static constexpr std::int64_t standardMaxTermCharacters = 60;
    static constexpr std::int64_t standardMaxTotalCharacters = 4000;

    static constexpr PersonalVocabularyLimits standard()
    {
        return {standardMaxTerms, standardMaxTermCharacters, standardMaxTotalCharacters};
    }
};

// The whole vocabulary at one moment; `items` in the server's order, which is the order of the
// term list, the export and the dictation context.
struct PersonalVocabularySnapshot
{
    std::int64_t revision = 0;
    PersonalVocabularyLimits limits = PersonalVocabularyLimits::standard();
    QList<PersonalVocabularyTerm> items;

    bool operator==(const PersonalVocabularySnapshot &) const = default;
};

} // namespace Quillo
