#pragma once

#include <QString>

namespace Quillo {

// How a request to the backend failed, as far as the shared send and the common status rules
// can tell. Carries no server text: the user sees only the case's description.
enum class QuilloCloudError {
    unauthorized,
    forbidden,
    duplicate,
    rateLimited,
    unavailable,
    timedOut,
    invalidResponse,
};

QString localizationKey(QuilloCloudError error);

} // namespace Quillo
