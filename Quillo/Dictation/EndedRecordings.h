#pragma once

#include "Audio/RecordingArchiving.h"

#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Quillo {

// The archives of the sessions whose recording has ended, kept while each completes its file in
// the background, and what waits for each file. The history entry of a session takes its
// recording from here; nothing else waits for it. Dropping this drops the recordings not yet
// taken: the archives end their encoders and delete their files, and a completed file is handed
// to `discard`. Main thread only.
class EndedRecordings final
{
public:
    using Use = std::function<void(const std::optional<RecordingArchiveResult> &recording)>;
    // Deletes a completed recording that nothing took.
    using Discard = std::function<void(const RecordingArchiveResult &recording)>;

    explicit EndedRecordings(Discard discard);
    EndedRecordings(const EndedRecordings &) = delete;
    EndedRecordings &operator=(const EndedRecordings &) = delete;
    ~EndedRecordings();

    // Finishes `archive`, the recording of the session `sessionID`, with its length.
    void finish(
        const QUuid &sessionID, std::shared_ptr<RecordingArchiving> archive, qint64 durationMS);
    // The session's recording once its file is complete, taken: none inside when the session has
    // none (or it was taken); none at all while the file is being completed.
    std::optional<std::optional<RecordingArchiveResult>> take(const QUuid &sessionID);
    // Runs `use` with the session's recording once its file is complete: at once when it is, or
    // when the session has none. The first use takes the file; any other is given none.
    void whenComplete(const QUuid &sessionID, Use use);
    // At quit: runs every use still waiting, with its recording when the file completes within
    // `limit` (for all of them together), else with none; a recording nothing waits for is left
    // as it is. Waits on this thread for `limit` at most.
    void settle(std::chrono::milliseconds limit);

private:
    struct Ended
    {
        std::shared_ptr<RecordingArchiving> archive;
        std::optional<std::optional<RecordingArchiveResult>> recording;
        std::vector<Use> waiting;
    };

    void complete(const QUuid &sessionID, std::optional<RecordingArchiveResult> recording);

    Discard discard;
    std::map<QUuid, Ended> ended;
};

} // namespace Quillo
