#include "TextProcessing/CloudTextProcessingError.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(CloudTextProcessingError error)
{
    switch (error) {
    case CloudTextProcessingError::missingAccount:
        return u"error.cloud.missing_account"_s;
    case CloudTextProcessingError::invalidResponse:
        return u"error.cloud.invalid_response"_s;
    case CloudTextProcessingError::emptyResponse:
        return u"error.cloud.empty_response"_s;
    case CloudTextProcessingError::timedOut:
        return u"error.cloud.timeout"_s;
    default:
        // The remaining cases share the translation errors' keys, by case name.
        return u"error.translation."_s + rawValue(error);
    }
}

} // namespace Quillo
