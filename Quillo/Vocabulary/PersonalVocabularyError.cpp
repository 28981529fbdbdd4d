/*
 * Maps each vocabulary error to the key of its message through one switch without a default, so a
 * compiler that warns about unhandled enumerators points to a new error without a key.
 */
#include "Vocabulary/PersonalVocabularyError.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(PersonalVocabularyError error)
{
    switch (error) {
    case PersonalVocabularyError::invalidTerm:
        return u"vocabulary.error.invalid_term"_s;
    case PersonalVocabularyError::duplicateTerm:
        return u"vocabulary.error.duplicate"_s;
    case PersonalVocabularyError::termCountLimit:
        return u"vocabulary.error.term_limit"_s;
    case PersonalVocabularyError::totalCharacterLimit:
        return u"vocabulary.error.total_limit"_s;
    case PersonalVocabularyError::importCapacityChanged:
        return u"vocabulary.import.error.capacity_changed"_s;
    case PersonalVocabularyError::unauthorized:
        return u"account.error.unauthorized"_s;
    case PersonalVocabularyError::network:
        return u"vocabulary.error.network"_s;
    case PersonalVocabularyError::server:
        return u"vocabulary.error.server"_s;
    // Both give the same message, so the user cannot tell them apart; code that must do so has to
    // look at the enumerator.
    case PersonalVocabularyError::backendNotProvisioned:
    case PersonalVocabularyError::invalidResponse:
        return u"vocabulary.error.invalid_response"_s;
    }
    // Reached only by a value outside the enumerators, which is undefined behaviour in a release
    // build.
    Q_UNREACHABLE();
    return {};
}

} // namespace Quillo
