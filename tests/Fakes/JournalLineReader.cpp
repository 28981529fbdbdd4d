#include "Fakes/JournalLineReader.h"

#include <QByteArrayView>

#include <cstring>

#include <systemd/sd-journal.h>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// The value of `name` in the current entry; empty when it has none.
QString field(sd_journal *journal, const char *name)
{
    const void *data = nullptr;
    std::size_t size = 0;
    if (sd_journal_get_data(journal, name, &data, &size) < 0)
        return {};
    // The data reads "NAME=value".
    const QByteArrayView entry(static_cast<const char *>(data), qsizetype(size));
    return QString::fromUtf8(entry.sliced(qsizetype(std::strlen(name)) + 1));
}

} // namespace

JournalLineReader::JournalLineReader(pid_t pid, std::chrono::system_clock::time_point started)
    : pid(QString::number(pid))
{
    if (const int result = sd_journal_open(&journal, SD_JOURNAL_LOCAL_ONLY); result < 0) {
        journal = nullptr;
        error = u"the journal does not open: %1"_s.arg(QString::fromLocal8Bit(strerror(-result)));
        return;
    }
    // The journal's files grow while they are read; the library learns their new size from the
    // inotify watch this sets up, and without it the newest entries stay out of reach.
    if (const int result = sd_journal_get_fd(journal); result < 0) {
        error = u"the journal cannot be followed: %1"_s.arg(
            QString::fromLocal8Bit(strerror(-result)));
        return;
    }
    const auto since
        = std::chrono::duration_cast<std::chrono::microseconds>(started.time_since_epoch());
    sd_journal_seek_realtime_usec(journal, std::uint64_t(since.count()));
}

JournalLineReader::~JournalLineReader()
{
    if (journal)
        sd_journal_close(journal);
}

QStringList JournalLineReader::readNew()
{
    QStringList lines;
    if (!journal)
        return lines;
    // Takes in what journald appended or rotated since the last call.
    sd_journal_process(journal);
    while (sd_journal_next(journal) > 0) {
        if (field(journal, "_PID") == pid && field(journal, "SYSLOG_IDENTIFIER") == u"quillo") {
            lines.append(u"quillo[%1] %2"_s.arg(
                field(journal, "QUILLO_CATEGORY"), field(journal, "MESSAGE")));
        }
    }
    return lines;
}

} // namespace Quillo
