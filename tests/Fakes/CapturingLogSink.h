#pragma once

#include "Support/Log.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

namespace Quillo {

// Keeps every line written to it, from any thread.
class CapturingLogSink final : public LogSink
{
public:
    struct Entry
    {
        LogLevel level;
        LogCategory category;
        QString line;
        bool operator==(const Entry &) const = default;
    };

    void write(LogLevel level, LogCategory category, const QString &line) override
    {
        const std::lock_guard lock(mutex);
        captured.append({level, category, line});
    }

    QList<Entry> entries() const
    {
        const std::lock_guard lock(mutex);
        return captured;
    }

private:
    mutable std::mutex mutex;
    QList<Entry> captured;
};

// Installs a sink for the process for the guard's lifetime, then puts the previous one back.
class ScopedLogSink
{
public:
    explicit ScopedLogSink(std::shared_ptr<LogSink> sink)
        : previous(Log::installSink(std::move(sink)))
    { }
    ~ScopedLogSink() { Log::installSink(std::move(previous)); }
    ScopedLogSink(const ScopedLogSink &) = delete;
    ScopedLogSink &operator=(const ScopedLogSink &) = delete;

private:
    std::shared_ptr<LogSink> previous;
};

} // namespace Quillo
