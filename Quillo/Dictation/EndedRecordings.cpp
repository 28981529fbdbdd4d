#include "Dictation/EndedRecordings.h"

#include <utility>

namespace Quillo {

EndedRecordings::EndedRecordings(Discard discard)
    : discard(std::move(discard))
{ }

EndedRecordings::~EndedRecordings()
{
    // A completed file nobody took is this object's to delete; the archives drop the others.
    for (const auto &[sessionID, recording] : ended) {
        if (recording.recording && *recording.recording)
            discard(**recording.recording);
    }
}

void EndedRecordings::finish(
    const QUuid &sessionID, std::shared_ptr<RecordingArchiving> archive, qint64 durationMS)
{
    RecordingArchiving &finishing = *archive;
    ended[sessionID].archive = std::move(archive);
    // The archive runs this from an event of the application, never from its own: erasing the
    // archive here is safe.
    finishing.finish(
        durationMS, [this, sessionID](std::optional<RecordingArchiveResult> recording) {
            complete(sessionID, std::move(recording));
        });
}

std::optional<std::optional<RecordingArchiveResult>> EndedRecordings::take(const QUuid &sessionID)
{
    const auto found = ended.find(sessionID);
    if (found == ended.end())
        return std::optional<RecordingArchiveResult>();
    if (!found->second.recording)
        return std::nullopt;
    auto recording = std::move(found->second.recording);
    ended.erase(found);
    return recording;
}

void EndedRecordings::whenComplete(const QUuid &sessionID, Use use)
{
    if (auto recording = take(sessionID)) {
        use(std::move(*recording));
        return;
    }
    ended[sessionID].waiting.push_back(std::move(use));
}

void EndedRecordings::settle(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::map<QUuid, Ended> settling;
    for (auto entry = ended.begin(); entry != ended.end();) {
        if (entry->second.waiting.empty())
            ++entry;
        else
            settling.insert(ended.extract(entry++));
    }
    for (auto &[sessionID, recording] : settling) {
        std::optional<RecordingArchiveResult> file = recording.archive
            ? recording.archive->settle(deadline)
            : std::optional<RecordingArchiveResult>();
        for (const Use &use : recording.waiting)
            use(std::exchange(file, std::nullopt));
    }
}

void EndedRecordings::complete(
    const QUuid &sessionID, std::optional<RecordingArchiveResult> recording)
{
    const auto found = ended.find(sessionID);
    if (found == ended.end())
        return;
    if (found->second.waiting.empty()) {
        // Without a file there is nothing to keep: a later use is given none all the same.
        if (recording)
            found->second.recording = std::move(recording);
        else
            ended.erase(found);
        return;
    }
    const std::vector<Use> waiting = std::move(found->second.waiting);
    ended.erase(found);
    for (const Use &use : waiting)
        use(std::exchange(recording, std::nullopt));
}

} // namespace Quillo
