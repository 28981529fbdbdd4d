#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace Quillo {

// While it lives, a write that would take any regular file of the process beyond `bytes` fails
// (EFBIG, the process's file-size limit, its signal ignored), as a write to a full disk fails with
// ENOSPC: the first bytes may land, the rest never do. Pipes, terminals and devices are not
// limited, so the test's output is not.
class FullDisk
{
public:
    explicit FullDisk(rlim_t bytes = 0)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction);
        ::getrlimit(RLIMIT_FSIZE, &previousLimit);
        const rlimit limit {bytes, previousLimit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        ::sigaction(SIGXFSZ, &previousAction, nullptr);
    }
    Q_DISABLE_COPY_MOVE(FullDisk)

private:
    rlimit previousLimit {};
    struct sigaction previousAction = {};
};

} // namespace Quillo
