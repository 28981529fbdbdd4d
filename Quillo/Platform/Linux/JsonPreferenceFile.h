#pragma once

#include "Platform/PreferenceDatabase.h"

#include <QMutex>
#include <QString>

#include <nlohmann/json.hpp>

namespace Quillo {

// The user defaults as one JSON file, private to the user. Every member names its kind:
// {"bool": true}, {"integer": 3}, {"real": 1.5}, {"string": "x"}, {"data": "<base64>"}.
// The file is read once; every change rewrites it atomically, on the thread that makes it.
class JsonPreferenceFile final : public PreferenceDatabase
{
public:
    // $XDG_CONFIG_HOME/Quillo/preferences.json
    static QString defaultPath();

    explicit JsonPreferenceFile(QString path = defaultPath());

    std::optional<PreferenceValue> object(QStringView key) const override;
    [[nodiscard]] bool set(QStringView key, PreferenceValue value) override;
    [[nodiscard]] bool remove(QStringView key) override;

private:
    bool write(const nlohmann::json &document);
    bool setAsideUnreadableFile();

    const QString path;
    // Held by a change from its first look at `document` until it is stored: changes go one at a
    // time, and only they change `document`, so each reads it without `mutex`.
    QMutex writing;
    // Held to read `document`, and by a change only to store it: a read never waits for the disk.
    mutable QMutex mutex;
    // The file's members as read, unreadable ones included, so that a rewrite keeps them.
    nlohmann::json document = nlohmann::json::object();
    // The file exists but could not be read; it is moved aside before it is first replaced.
    bool unreadableFileInPlace = false;
};

} // namespace Quillo
