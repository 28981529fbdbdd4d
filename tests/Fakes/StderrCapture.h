#pragma once

#include <QByteArray>
#include <QTemporaryFile>

namespace Quillo {

// Sends the process's standard error (file descriptor 2) to a temporary file while it lives.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Everything written to standard error since the capture began.
    QByteArray captured();

private:
    QTemporaryFile file;
    int savedDescriptor = -1;
};

} // namespace Quillo
