#include "Backend/QuilloCloudCredentialError.h"

#include "App/L10n.h"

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

QString localizedDescription(QuilloCloudCredentialError error)
{
    return L10n::string(localizationKey(error));
}

} // namespace Quillo
