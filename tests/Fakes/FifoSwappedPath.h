#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace Quillo {

// A path in `folder` at which a thread of its own keeps exchanging a regular file holding
// `contents` with a FIFO, until stopped: a reader that checks the path and then opens it sooner
// or later finds the file and opens the FIFO, whose open() waits for a writer for ever.
// Stopping ends the exchanges and lets a reader that waits on the FIFO go.
class FifoSwappedPath
{
public:
    FifoSwappedPath(const QString &folder, const QString &name, const QByteArray &contents);
    ~FifoSwappedPath();

    const QString &path() const { return m_path; }
    void stop();

private:
    QString m_path;
    QString other;
    std::atomic<bool> stopping {false};
    std::thread exchanges;
};

} // namespace Quillo
