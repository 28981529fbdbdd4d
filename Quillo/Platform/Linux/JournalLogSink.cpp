/*
 * Sends each log line as one journal entry of five fields, and passes it to the fallback sink when
 * construction found no socket or the send returns a negative result.
 */
#include "Platform/Linux/JournalLogSink.h"

#include <QFile>

#include <string>

#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>

#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

namespace Quillo {
namespace {

bool isSocket(const QString &path)
{
    struct stat status
    { };
    // A missing path and a file of another kind both give false; a symbolic link to a socket
    // counts.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

int priority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::error:
        return LOG_ERR;
    }
    return LOG_INFO;
}

// Borrows the text's buffer, so the string must outlive the result; iovec's pointer is not const,
// though sending only reads through it.
iovec field(const std::string &text)
{
    return {const_cast<char *>(text.data()), text.size()};
}

} // namespace

JournalLogSink::JournalLogSink(const QString &socketPath) : journalPresent(isSocket(socketPath)) { }

std::unique_ptr<LogSink> JournalLogSink::create()
{
    return std::make_unique<JournalLogSink>();
}

void JournalLogSink::write(LogLevel level, LogCategory category, const QString &line)
{
    if (journalPresent) {
        const std::string fields[] = {
            "MESSAGE=" + line.toStdString(),
            "PRIORITY=" + std::to_string(priority(level)),
            "SYSLOG_IDENTIFIER=quillo",
            "QUILLO_SUBSYSTEM=" + std::string(logSubsystem),
            "QUILLO_CATEGORY=" + rawValue(category).toStdString(),
        };
        // The entries point into `fields`, which must stay alive until the send returns. Explicit
        // lengths keep a line break inside MESSAGE.
        const iovec vector[] = {field(fields[0]), field(fields[1]), field(fields[2]),
            field(fields[3]), field(fields[4])};
        if (sd_journal_sendv(vector, int(std::size(vector))) >= 0)
            return;
    }
    fallback.write(level, category, line);
}

} // namespace Quillo
