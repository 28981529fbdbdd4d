/*
 * Makes speech samples with two chained programs, and plays samples into a FIFO at the speed they
 * would be spoken. The feeder's own thread does the writing, and the test follows it through two
 * atomic flags.
 */
#include "Fakes/RealTimeFeeder.h"

#include "Fakes/EventLoop.h"

#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

QByteArray spokenEnglish(const QString &text, int rate)
{
    QProcess voice;
    QProcess resample;
    voice.setStandardOutputProcess(&resample);
    voice.start(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"--stdout"_s, text});
    resample.start(u"sox"_s,
        {u"-t"_s, u"wav"_s, u"-"_s, u"-t"_s, u"raw"_s, u"-r"_s, QString::number(rate), u"-c"_s,
            u"1"_s, u"-b"_s, u"16"_s, u"-e"_s, u"signed-integer"_s, u"-"_s});
    // The resampler's output is read while waiting for it; waiting for the voice first would
    // leave it blocked on a full pipe.
    resample.waitForFinished(hangLimitMsecs);
    voice.waitForFinished(hangLimitMsecs);
    return resample.readAllStandardOutput();
}

// The thread is the last member, so both flags are initialized before feed() can touch them.
RealTimeFeeder::RealTimeFeeder(const QString &fifo, QByteArray pcm, int rate)
    : thread([fifo, pcm = std::move(pcm), rate, this] { feed(fifo, pcm, rate); })
{ }

RealTimeFeeder::~RealTimeFeeder()
{
    thread.join();
}

void RealTimeFeeder::feed(const QString &fifo, const QByteArray &pcm, int rate)
{
    // Opening a FIFO for writing blocks until someone has it open for reading.
    const int descriptor = ::open(fifo.toLocal8Bit().constData(), O_WRONLY);
    if (descriptor >= 0) {
        // At a rate of 16000 this is 320 samples, or 640 bytes, for 20 ms.
        const qsizetype piece = qsizetype(rate / 50) * qsizetype(sizeof(qint16));
        const auto startedAt = std::chrono::steady_clock::now();
        bool ok = true;
        for (qsizetype offset = 0; ok && offset < pcm.size(); offset += piece) {
            const qsizetype length = std::min(piece, pcm.size() - offset);
            ok = ::write(descriptor, pcm.constData() + offset, std::size_t(length)) == length;
            // Deadlines count from the start, so delays do not add up: the piece at offset 1280 of
            // 640-byte pieces is the third and ends at 60 ms.
            std::this_thread::sleep_until(startedAt + (offset / piece + 1) * 20ms);
        }
        ::close(descriptor);
        written = ok;
    }
    // Set after `written`, so once isDone() is true succeeded() is final.
    done = true;
}

} // namespace Quillo
