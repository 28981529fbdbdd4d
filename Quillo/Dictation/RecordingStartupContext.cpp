/*
 * Gives each start-up a fresh random id and its own two completions, made before either task
 * exists so that the task bodies can share them.
 */
#include "Dictation/RecordingStartupContext.h"

namespace Quillo {

RecordingStartupContext::RecordingStartupContext(
    std::shared_ptr<RealtimeTranscribing> realtimeClient,
    std::shared_ptr<RecordingArchiving> archive, std::optional<QUuid> sessionID)
    : id(QUuid::createUuid())
    , realtimeClient(std::move(realtimeClient))
    , sessionID(sessionID)
    , prepareCompletion(std::make_shared<SharedCompletion<std::monostate>>())
    , audioStartCompletion(std::make_shared<SharedCompletion<AudioStartResult>>())
    , archive(std::move(archive))
{ }

} // namespace Quillo
