#include "Fakes/FakeRecordingArchive.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

constexpr qsizetype pendingLimit = 640000;

} // namespace

void FakeRecordingArchive::append(const QByteArray &pcm)
{
    const std::lock_guard guard(lock);
    if (current == State::pending) {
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
        written = std::exchange(held, {});
        current = State::enabled;
    } else {
        held.clear();
        current = State::disabled;
    }
}

std::optional<RecordingArchiveResult> FakeRecordingArchive::finish(qint64 durationMS)
{
    const std::lock_guard guard(lock);
    if (current != State::enabled)
        return std::nullopt;
    if (failsOnFinish || written.isEmpty()) {
        current = State::failed;
        return std::nullopt;
    }
    current = State::finished;
    return RecordingArchiveResult {
        QUrl(u"file:///tmp/Quillo-RecordingArchive/fake.m4a"_s),
        durationMS,
        written.size(),
        QString::fromLatin1(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex()),
    };
}

void FakeRecordingArchive::disable()
{
    const std::lock_guard guard(lock);
    held.clear();
    if (current == State::finished)
        return;
    if (current == State::enabled)
        fileDeleted = true;
    current = State::disabled;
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

RecordingArchiveFactory FakeRecordingArchiveFactory::factory()
{
    return [this] {
        auto archive = std::make_shared<FakeRecordingArchive>();
        made.push_back(archive);
        return std::shared_ptr<RecordingArchiving>(archive);
    };
}

} // namespace Quillo
