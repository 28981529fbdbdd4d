#pragma once

#include "Platform/PreferenceDatabase.h"

#include <QByteArrayView>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace Quillo {

// The user defaults as one JSON file, private to the user. Every member names its kind:
// {"bool": true}, {"integer": 3}, {"real": 1.5}, {"string": "x"}, {"data": "<base64>"}.
// The file is read once. A change is read back at once on every thread; the file is rewritten
// atomically by a writer thread of its own, so a change never waits for the disk. The writer
// always writes the latest document: a burst of changes made during a write makes one more
// write. A failed write is logged, and the next change writes the whole document again.
class JsonPreferenceFile final : public PreferenceDatabase
{
public:
    // Replaces the file at `path` with `text`; whether it got there. Blocking; on the writer.
    using FileWriter = std::function<bool(const QString &path, QByteArrayView text)>;

    // How long the end of this object waits for the write still to come; a write held up by the
    // disk past it is left to the end of the process, which leaves the old file or the new one.
    static constexpr std::chrono::seconds quitLimit {2};

    // $XDG_CONFIG_HOME/Quillo/preferences.json
    static QString defaultPath();

    // `writeFile` replaces the file; by default atomically and private to the user.
    explicit JsonPreferenceFile(QString path = defaultPath(), FileWriter writeFile = {});
    JsonPreferenceFile(const JsonPreferenceFile &) = delete;
    JsonPreferenceFile &operator=(const JsonPreferenceFile &) = delete;
    // Writes the last change, `quitLimit` at most.
    ~JsonPreferenceFile() override;

    std::optional<PreferenceValue> object(QStringView key) const override;
    [[nodiscard]] bool set(QStringView key, PreferenceValue value) override;
    [[nodiscard]] bool remove(QStringView key) override;

    // Waits on this thread, `limit` at most, for the writer to have written every change made;
    // false when a write is left. A write that failed counts as done.
    bool waitForWritten(std::chrono::milliseconds limit);

private:
    struct Disk;

    // Makes `changed` the document and queues its write.
    void store(nlohmann::json changed);

    // What the writer shares with this object, and keeps when a write outlasts it.
    std::shared_ptr<Disk> disk;
    // Held by a change from its first look at `document` until it is stored: changes go one at a
    // time, and only they change `document`, so each reads it without `mutex`.
    QMutex writing;
    // Held to read `document`, and by a change only to store it: a read never waits for the disk.
    mutable QMutex mutex;
    // The file's members as read, unreadable ones included, so that a rewrite keeps them.
    std::shared_ptr<const nlohmann::json> document;
    // One thread, so writes keep their order.
    std::unique_ptr<QThreadPool> writer;
};

} // namespace Quillo
