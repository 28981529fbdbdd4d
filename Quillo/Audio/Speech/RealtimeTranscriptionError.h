#pragma once

#include "Audio/Speech/SonioxClientError.h"

#include <QString>
#include <QtGlobal>

#include <variant>

namespace Quillo {

// A failure of the websocket layer itself (the connection could not be opened, broke, or a send
// failed), passed on unwrapped with the layer's own code and message.
struct RealtimeConnectionError
{
    qint32 code = 0;
    QString description;

    bool operator==(const RealtimeConnectionError &) const = default;
};

// What a realtime speech operation can fail with, besides being cancelled.
using RealtimeTranscriptionError = std::variant<SonioxClientError, RealtimeConnectionError>;

// The text shown to the user: the client error's own text, or the websocket layer's message.
QString localizedDescription(const RealtimeTranscriptionError &error);

} // namespace Quillo
