/*
 * Writes a UUID as hyphenated lower-case text without braces.
 */
#include "Backend/CloudRequestID.h"

namespace Quillo {

QString cloudRequestID(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toLower();
}

} // namespace Quillo
