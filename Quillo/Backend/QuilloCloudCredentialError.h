#pragma once

#include <QString>

namespace Quillo {

// The one signal that work needing an account token has none: nobody is signed in.
enum class QuilloCloudCredentialError {
    missingAccount,
};

QString localizationKey(QuilloCloudCredentialError error);

} // namespace Quillo
