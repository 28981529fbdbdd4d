#pragma once

#include <QString>
#include <QStringList>

namespace Quillo {

// What a start asks for on the command line: the usage or the version, printed without starting
// the program or reaching the running one, or a run (the launch request reads the URLs). Options of no meaning here (Qt's own, a session manager's "-session") are left to
// the run.
class CommandLine
{
public:
    enum class Request {
        run,
        usage,
        version,
    };

    static Request parse(const QStringList &arguments);

    // The usage: the options, the URL argument and the environment the program reads.
    static QString usage();
    // "Quillo" and the version the about panel shows, from Info.json.
    static QString version();
};

} // namespace Quillo
