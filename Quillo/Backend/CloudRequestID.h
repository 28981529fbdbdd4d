#pragma once

#include <QString>
#include <QUuid>

namespace Quillo {

// A request id as the speech-session, text and Ask routes carry it and their replies echo it:
// the UUID's 36 characters in lower case.
QString cloudRequestID(const QUuid &uuid);

} // namespace Quillo
