/*
 * Keeps audio in `held` until the archive is enabled, then in `written`, and turns that into a
 * result with its size and SHA-256 when finished. One mutex guards the state, the buffers and a
 * held finish. Handlers are called from the event loop, after the method that took them has
 * released the lock.
 */
#include "Fakes/FakeRecordingArchive.h"

#include "Fakes/EventLoop.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

constexpr qsizetype pendingLimit = 640000;

} // namespace

void FakeRecordingArchive::append(const QByteArray &pcm)
{
    const std::lock_guard guard(lock);
    if (current == State::pending) {
        // Checked before adding: 639000 held bytes and 1000 new ones fit exactly, one byte more
        // fails the archive. The failure also drops what was held, and a later setEnabled() can't
        // undo it.
        if (held.size() + pcm.size() > pendingLimit) {
            held.clear();
            current = State::failed;
            return;
        }
        held += pcm;
    } else if (current == State::enabled) {
        written += pcm;
    }
}

void FakeRecordingArchive::setEnabled(bool enabled)
{
    const std::lock_guard guard(lock);
    if (current != State::pending)
        return;
    if (enabled) {
        // The held audio becomes the start of the file, so chunks appended later follow it in
        // order.
        written = std::exchange(held, {});
        current = State::enabled;
    } else {
        held.clear();
        current = State::disabled;
    }
}

void FakeRecordingArchive::finish(qint64 durationMS, FinishedHandler finished)
{
    std::optional<RecordingArchiveResult> result;
    {
        const std::lock_guard guard(lock);
        // An enabled archive that got no audio fails like one told to. In the other states, finish
        // leaves the state alone and hands out none.
        if (current == State::enabled && (failsOnFinish || written.isEmpty())) {
            current = State::failed;
        } else if (current == State::enabled) {
            current = State::finished;
            result = RecordingArchiveResult {
                QUrl(u"file:///tmp/Quillo-RecordingArchive/fake.m4a"_s),
                durationMS,
                written.size(),
                QString::fromLatin1(
                    QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex()),
            };
        }
        // Only a finish with a result is held; one without is handed out even while `holdsFinish`
        // is set.
        if (holdsFinish && result) {
            heldFinish = std::move(finished);
            heldResult = std::move(result);
            return;
        }
    }
    handOut(std::move(finished), std::move(result));
}

void FakeRecordingArchive::completeFinish()
{
    FinishedHandler finished;
    std::optional<RecordingArchiveResult> result;
    {
        const std::lock_guard guard(lock);
        // Taken out under the lock, so a second call finds no handler and does nothing.
        finished = std::exchange(heldFinish, {});
        result = std::exchange(heldResult, std::nullopt);
    }
    if (finished)
        handOut(std::move(finished), std::move(result));
}

bool FakeRecordingArchive::isFinishHeld() const
{
    const std::lock_guard guard(lock);
    return bool(heldFinish);
}

std::optional<RecordingArchiveResult> FakeRecordingArchive::settle(
    std::chrono::steady_clock::time_point)
{
    const std::lock_guard guard(lock);
    // Drops the handler without calling it, unlike disable(), which hands it none. The deadline
    // plays no part, as nothing is waited for.
    if (heldFinish) {
        heldFinish = {};
        heldResult.reset();
        fileDeleted = true;
    }
    return std::nullopt;
}

void FakeRecordingArchive::disable()
{
    FinishedHandler dropped;
    {
        const std::lock_guard guard(lock);
        held.clear();
        dropped = std::exchange(heldFinish, {});
        if (dropped) {
            heldResult.reset();
            fileDeleted = true;
        }
        if (current == State::enabled)
            fileDeleted = true;
        // A finished archive stays finished, even when its held result has just been dropped.
        if (current != State::finished)
            current = State::disabled;
    }
    if (dropped)
        handOut(std::move(dropped), std::nullopt);
}

void FakeRecordingArchive::handOut(
    FinishedHandler finished, std::optional<RecordingArchiveResult> result)
{
    // The queued call makes the handler run in the application object's thread, and not inside
    // finish() even when that is the calling thread. It needs a running event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [finished = std::move(finished), result = std::move(result)] { finished(result); },
        Qt::QueuedConnection);
}

FakeRecordingArchive::State FakeRecordingArchive::state() const
{
    const std::lock_guard guard(lock);
    return current;
}

QByteArray FakeRecordingArchive::heldAudio() const
{
    const std::lock_guard guard(lock);
    return held;
}

QByteArray FakeRecordingArchive::writtenAudio() const
{
    const std::lock_guard guard(lock);
    return written;
}

bool FakeRecordingArchive::wasFileDeleted() const
{
    const std::lock_guard guard(lock);
    return fileDeleted;
}

std::optional<RecordingArchiveResult> finishAndWait(RecordingArchiving &archive, qint64 durationMS)
{
    // The outer optional tells whether the handler ran, the inner one whether it got a file.
    // Sharing it keeps the target alive for a handler that runs after this function has given up.
    const auto handedOut = std::make_shared<std::optional<std::optional<RecordingArchiveResult>>>();
    archive.finish(durationMS, [handedOut](std::optional<RecordingArchiveResult> result) {
        *handedOut = std::move(result);
    });
    EXPECT_TRUE(processEventsUntil([&] { return handedOut->has_value(); }))
        << "the archive handed nothing out";
    return handedOut->value_or(std::nullopt);
}

RecordingArchiveFactory FakeRecordingArchiveFactory::factory()
{
    return [this] {
        auto archive = std::make_shared<FakeRecordingArchive>();
        made.push_back(archive);
        return std::shared_ptr<RecordingArchiving>(archive);
    };
}

} // namespace Quillo
