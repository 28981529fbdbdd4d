#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

#include <sys/types.h>

struct sd_journal;

namespace Quillo {

// The lines a started program sent to the systemd journal, in the form its standard error would
// have had them ("quillo[<category>] <message>"): for tests that read the program's log where it
// logs to the journal. Entries are picked by the process id the journal itself records, from the
// program's start on; in code rather than with the library's matches, which here missed entries
// appended while they were followed (libsystemd 252).
class JournalLineReader
{
public:
    JournalLineReader(pid_t pid, std::chrono::system_clock::time_point started);
    ~JournalLineReader();

    JournalLineReader(const JournalLineReader &) = delete;
    JournalLineReader &operator=(const JournalLineReader &) = delete;

    // Why the journal could not be read; empty when it can.
    const QString &failure() const { return error; }

    // The lines that reached the journal since the last call.
    QStringList readNew();

private:
    const QString pid;
    sd_journal *journal = nullptr;
    QString error;
};

} // namespace Quillo
