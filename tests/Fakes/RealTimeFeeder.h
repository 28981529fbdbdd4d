#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace Quillo {

// Spoken English as raw signed 16-bit mono PCM at `rate`, made by espeak-ng and sox.
QByteArray spokenEnglish(const QString &text, int rate);

// Writes PCM into a pipe source's FIFO in 20 ms pieces, on time: the pipe source has no clock
// of its own and takes whatever is written at once. The source reads the FIFO only while a
// stream records from it; with nobody recording, a write waits once the FIFO is full.
class RealTimeFeeder
{
public:
    RealTimeFeeder(const QString &fifo, QByteArray pcm, int rate);
    // Waits until everything is written.
    ~RealTimeFeeder();

    RealTimeFeeder(const RealTimeFeeder &) = delete;
    RealTimeFeeder &operator=(const RealTimeFeeder &) = delete;

    bool isDone() const { return done; }
    bool succeeded() const { return written; }

private:
    void feed(const QString &fifo, const QByteArray &pcm, int rate);

    std::atomic<bool> done = false;
    std::atomic<bool> written = false;
    std::thread thread;
};

} // namespace Quillo
