/*
 * Chooses the text by the variant's alternative: when get_if finds no connection error, the client
 * error is left.
 */
#include "Audio/Speech/RealtimeTranscriptionError.h"

namespace Quillo {

QString localizedDescription(const RealtimeTranscriptionError &error)
{
    if (const auto *connection = std::get_if<RealtimeConnectionError>(&error))
        return connection->description;
    return localizedDescription(std::get<SonioxClientError>(error));
}

} // namespace Quillo
