#pragma once

#include "Support/LogSink.h"
#include "Support/StderrLogSink.h"

#include <QString>

#include <memory>

namespace Quillo {

// Sends log lines to the systemd journal with the fields SYSLOG_IDENTIFIER=quillo,
// QUILLO_SUBSYSTEM and QUILLO_CATEGORY. sd_journal_send reports success even when no journald
// listens, so the sink looks for the journal's socket once, when made, and writes to standard
// error instead when the socket is absent.
class JournalLogSink final : public LogSink
{
public:
    static constexpr auto defaultSocketPath = "/run/systemd/journal/socket";

    explicit JournalLogSink(const QString &socketPath = QString::fromLatin1(defaultSocketPath));

    static std::unique_ptr<LogSink> create();

    bool writesToJournal() const { return journalPresent; }

    void write(LogLevel level, LogCategory category, const QString &line) override;

private:
    bool journalPresent = false;
    StderrLogSink fallback;
};

} // namespace Quillo
