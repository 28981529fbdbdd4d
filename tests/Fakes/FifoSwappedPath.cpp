/*
 * Sets up a regular file and a FIFO side by side and has a thread swap their names until told to
 * stop. Both must exist before the thread starts, and the thread must have ended before the FIFO's
 * reader is released.
 */
#include "Fakes/FifoSwappedPath.h"

#include <QFile>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Quillo {

FifoSwappedPath::FifoSwappedPath(
    const QString &folder, const QString &name, const QByteArray &contents)
    : m_path(folder + u'/' + name), other(folder + QStringLiteral("/.fifo-") + name)
{
    QFile file(m_path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(contents), contents.size());
    file.close();
    EXPECT_EQ(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
    // The encoded names are copied into the thread's closure, so the loop shares only `stopping`
    // with the other threads. RENAME_EXCHANGE swaps atomically, so neither name is ever missing.
    exchanges = std::thread(
        [this, one = QFile::encodeName(m_path), two = QFile::encodeName(other)] {
            while (!stopping)
                ::renameat2(AT_FDCWD, one.constData(), AT_FDCWD, two.constData(), RENAME_EXCHANGE);
        });
}

FifoSwappedPath::~FifoSwappedPath()
{
    stop();
}

void FifoSwappedPath::stop()
{
    // Only the first call goes on, so the destructor may follow an explicit stop() without joining
    // the thread twice.
    if (stopping.exchange(true))
        return;
    // The names must be at rest before both are opened: a swap between the two opens could reach
    // the regular file twice and miss the FIFO.
    exchanges.join();
    // A writer lets a reader that waits in open() go; only the FIFO opens this way.
    for (const QString &name : {m_path, other})
        ::close(::open(QFile::encodeName(name).constData(), O_WRONLY | O_NONBLOCK));
}

} // namespace Quillo
