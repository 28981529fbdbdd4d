/*
 * Maps the credential error to its localization key; a value outside the enum gets the same key.
 */
#include "Backend/QuilloCloudCredentialError.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(QuilloCloudCredentialError error)
{
    switch (error) {
    case QuilloCloudCredentialError::missingAccount:
        return u"account.error.required"_s;
    }
    return u"account.error.required"_s;
}

} // namespace Quillo
