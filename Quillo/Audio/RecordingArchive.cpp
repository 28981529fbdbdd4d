/*
 * Encodes a recording into an .m4a file while it is still being made, then hands over the file
 * with its duration, size and SHA-256, or nothing. Audio is buffered until `setEnabled` decides;
 * from then on a worker thread opens the file, writes the queue in batches and completes the file
 * after `finish`. `lock` guards the state, the queue and the result, and the worker releases it
 * for slow work. The open file belongs to the worker while it runs, so `endWorker` joins it before
 * another thread releases that file. The result leaves through a handler on the main thread or
 * through `settle`.
 */
#include "Audio/RecordingArchive.h"

#include "Audio/RecordingArchiveEncoderProgram.h"
#include "Support/PrivateFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <numeric>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

const QString archiveFolderName = u"Quillo-RecordingArchive"_s;

// "quillo-<uid>" in the system's temporary folder `parent`: the same for every run of this user,
// so a later start finds the running instance there and a launch finds the recordings earlier runs
// left. Made 0700 when missing; a link, a folder of someone else's or one open to others is
// refused (logged once), never followed or repaired: another user may have made it first or put
// something in it.
std::optional<QString> ownFolderIn(const QString &parent)
{
    // Qt names no temporary folder (an empty path) when TMPDIR names none that exists.
    if (!QDir::isAbsolutePath(parent)) {
        PrivateFolder::logRefused(parent);
        return std::nullopt;
    }
    const QString path = parent + u"/quillo-"_s + QString::number(::geteuid());
    const int folder
        = PrivateFolder::open(AT_FDCWD, QFile::encodeName(path), PrivateFolder::Exposed::refuse);
    if (folder < 0) {
        PrivateFolder::logRefused(path);
        return std::nullopt;
    }
    ::close(folder);
    return path;
}

struct FileDigest
{
    qint64 bytes = 0;
    QString sha256;
};

// Size and SHA-256 of the file behind `fileDescriptor`, read from its start; none when it
// cannot be read or is empty.
std::optional<FileDigest> digestOfFile(int fileDescriptor)
{
    struct stat status
    { };
    if (::fstat(fileDescriptor, &status) != 0 || status.st_size < 1)
        return std::nullopt;
    // The descriptor was used for writing before, so its position need not be the start.
    if (::lseek(fileDescriptor, 0, SEEK_SET) != 0)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::array<char, 64 * 1024> block {};
    qint64 total = 0;
    for (;;) {
        const ssize_t count = ::read(fileDescriptor, block.data(), block.size());
        if (count < 0) {
            // A signal interrupted the read before any data came; it is simply repeated.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (count == 0)
            break;
        hash.addData(QByteArrayView(block.data(), count));
        total += count;
    }
    // A total that differs from the size taken first means the file changed meanwhile, so the
    // digest would not describe it.
    if (total != status.st_size)
        return std::nullopt;
    return FileDigest {total, QString::fromLatin1(hash.result().toHex())};
}

void deleteFile(const std::optional<QString> &path)
{
    if (path)
        ::unlink(QFile::encodeName(*path).constData());
}

} // namespace

RecordingArchive::RecordingArchive(
    QString temporaryFolder, const RecordingArchiveEncoderProgram *encoder)
    : temporaryFolder(std::move(temporaryFolder))
    , encoder(encoder ? *encoder : RecordingArchiveEncoderProgram::installed())
{ }

RecordingArchive::~RecordingArchive()
{
    // The worker uses this object's members and has to be gone before they are released.
    endWorker();
    std::optional<QString> path;
    {
        const std::lock_guard guard(lock);
        // A file handed out belongs to its taker; any other is dropped with the archive.
        const bool isTaken = current == State::finished && !handedOut;
        // `completeFile` leaves `filePath` set, so a finished file whose result was never
        // collected is still found and deleted here.
        path = releaseFile();
        if (isTaken)
            path.reset();
    }
    deleteFile(path);
}

void RecordingArchive::append(const QByteArray &pcm)
{
    if (pcm.isEmpty())
        return;
    const std::lock_guard guard(lock);
    switch (current) {
    case State::pending:
        // Checked before adding, so the buffer never grows past the limit. Going over it fails the
        // archive for good: a later `setEnabled` changes nothing.
        if (bufferedPCM.size() + pcm.size() > pendingLimit) {
            fail();
            return;
        }
        bufferedPCM += pcm;
        return;
    case State::enabled:
        // Audio after the finish is past the end of the recording.
        if (finishing)
            return;
        queue.push_back(pcm);
        queuedBytes += pcm.size();
        // Below a full batch the worker sleeps on; `finish` wakes it for whatever is left.
        if (queuedBytes >= encodingBatch)
            queueChanged.notify_one();
        return;
    case State::disabled:
    case State::failed:
    case State::finished:
        return;
    }
}

// Only the first decision counts, since both answers leave `pending`.
void RecordingArchive::setEnabled(bool enabled)
{
    const std::lock_guard guard(lock);
    if (current != State::pending)
        return;
    if (enabled) {
        current = State::enabled;
        queuedBytes = bufferedPCM.size();
        // The buffered audio goes in first and so stays ahead of later chunks. When nothing was
        // buffered this queues an empty array, which `writeBatch` passes over.
        queue.push_back(std::exchange(bufferedPCM, {}));
        worker = std::jthread([this](std::stop_token stop) { encodeQueued(std::move(stop)); });
        return;
    }
    bufferedPCM.clear();
    current = State::disabled;
}

void RecordingArchive::finish(qint64 durationMS, FinishedHandler finished)
{
    {
        const std::lock_guard guard(lock);
        if (current == State::enabled && !finishing) {
            // The worker still writes what is queued before it completes the file. The handler is
            // kept for `postFinished`.
            finishing = true;
            finishedDurationMS = durationMS;
            whenFinished = std::move(finished);
            queueChanged.notify_one();
            return;
        }
    }
    // Reached when no encoding can take this finish, for example while still pending or after a
    // failure. The handler then gets no result, through the event loop and not from within this
    // call.
    disable();
    callOnMainThread([finished = std::move(finished)] { finished(std::nullopt); });
}

std::optional<RecordingArchiveResult> RecordingArchive::settle(
    std::chrono::steady_clock::time_point deadline)
{
    {
        std::unique_lock guard(lock);
        // With the handler gone, the result can leave only as the return value.
        whenFinished = {};
        // An archive that was never enabled has no worker to signal the end; `joinable` keeps it
        // from waiting until the deadline.
        const bool ended = workerEnded.wait_until(
            guard, deadline, [this] { return workerDone || !worker.joinable(); });
        if (ended && current == State::finished && handedOut)
            return std::exchange(handedOut, std::nullopt);
    }
    disable();
    return std::nullopt;
}

void RecordingArchive::disable()
{
    endWorker();
    std::optional<QString> path;
    {
        const std::lock_guard guard(lock);
        path = releaseFile();
        handedOut.reset();
        if (current != State::finished)
            current = State::disabled;
        // The worker stays silent once `workerEnding` is set, so a waiting finish is told here,
        // with no result. If a delivery was already posted, the later one finds no handler left.
        postFinished();
    }
    deleteFile(path);
}

RecordingArchive::State RecordingArchive::state() const
{
    const std::lock_guard guard(lock);
    return current;
}

// The session's runtime folder is preferred. When it is unset or not absolute, a private folder
// inside the shared temporary one is used.
std::optional<QString> RecordingArchive::userTemporaryFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime;
    return ownFolderIn(QDir::tempPath());
}

// Created exclusively and without following a link, readable by this user only before a byte is
// written; the descriptor stays open, so everything after works on this very file.
bool RecordingArchive::openFile(std::stop_token stop)
{
    const std::optional<QString> base
        = temporaryFolder.isEmpty() ? userTemporaryFolder() : std::optional(temporaryFolder);
    if (!base)
        return false;
    const int parent
        = ::open(QFile::encodeName(*base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return false;
    // Opened relative to the parent's descriptor, as the file is to this folder's, so a path
    // replaced in between does not lead elsewhere.
    const int folder = PrivateFolder::open(parent, QFile::encodeName(archiveFolderName));
    ::close(parent);
    if (folder < 0) {
        PrivateFolder::logRefused(*base + u'/' + archiveFolderName);
        return false;
    }
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".m4a"_s;
    fileDescriptor = ::openat(folder, QFile::encodeName(name).constData(),
        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(folder);
    if (fileDescriptor < 0)
        return false;
    // Set as soon as the file exists, so `fail` can delete it when a step below goes wrong.
    filePath = *base + u'/' + archiveFolderName + u'/' + name;
    // The umask can change the mode given to `openat`; this sets it exactly.
    if (::fchmod(fileDescriptor, 0600) != 0)
        return false;
    file = encoder.open(fileDescriptor, std::move(stop));
    return bool(file);
}

bool RecordingArchive::writeBatch(const std::deque<QByteArray> &batch)
{
    if (!file)
        return true;
    // One write for the batch: the encoder program wakes once for it, not once for every chunk.
    QByteArray whole;
    whole.reserve(std::accumulate(batch.cbegin(), batch.cend(), qsizetype(0),
        [](qsizetype total, const QByteArray &pcm) { return total + pcm.size(); }));
    // Each chunk is cut to whole 16-bit samples: 641 bytes give 640. A stray byte would shift
    // every sample after it.
    for (const QByteArray &pcm : batch)
        whole.append(QByteArrayView(pcm).first(pcm.size() & ~qsizetype(1)));
    return whole.isEmpty() || file->write(whole);
}

void RecordingArchive::encodeQueued(std::stop_token stop)
{
    // Linux takes at most 15 characters for a thread name; this one has 14.
    pthread_setname_np(pthread_self(), "quillo-archive");
    // Opened without the lock, so `append` can go on queueing meanwhile.
    const bool opened = openFile(std::move(stop));
    std::unique_lock guard(lock);
    if (!opened) {
        fail();
        // A `disable` tells a waiting finish itself; a destroyed archive tells nothing.
        if (!workerEnding)
            postFinished();
        endWork();
        return;
    }
    for (;;) {
        queueChanged.wait(
            guard, [this] { return queuedBytes >= encodingBatch || finishing || workerEnding; });
        // The file is left as it is: whoever set `workerEnding` releases it after the join.
        if (workerEnding || current != State::enabled) {
            endWork();
            return;
        }
        // An empty queue at this point means that `finish` was called and everything before it is
        // written. Audio left over at the finish takes one more turn of the loop first.
        if (queue.empty()) {
            completeFile(guard);
            postFinished();
            endWork();
            return;
        }
        const std::deque<QByteArray> batch = std::exchange(queue, {});
        queuedBytes = 0;
        // Writing may wait for the encoder. Chunks that arrive meanwhile go into the emptied
        // queue, so `append` is not held up.
        guard.unlock();
        const bool written = writeBatch(batch);
        guard.lock();
        if (!written) {
            fail();
            // A `disable` or the destructor ends the writing itself and tells nothing.
            if (!workerEnding)
                postFinished();
            endWork();
            return;
        }
    }
}

// Called and left with the lock held, but released in between for the slow finishing and hashing.
void RecordingArchive::completeFile(std::unique_lock<std::mutex> &guard)
{
    std::unique_ptr<RecordingArchiveEncoding> writer = std::move(file);
    const int descriptor = std::exchange(fileDescriptor, -1);
    const QString path = *filePath;
    const qint64 durationMS = finishedDurationMS;
    // From here `finished` says only that no more audio is taken; the result exists once
    // `handedOut` is set.
    current = State::finished;
    guard.unlock();
    const bool completed = writer->finish();
    // The encoder is gone before the hash is taken, so the digest covers the file as it left it.
    writer.reset();
    const std::optional<FileDigest> digest
        = completed ? digestOfFile(descriptor) : std::optional<FileDigest>();
    ::close(descriptor);
    // The state stays `finished` without a result, and a waiting finish is told that there is
    // none.
    if (!digest)
        deleteFile(path);
    guard.lock();
    if (digest) {
        handedOut = RecordingArchiveResult {
            QUrl::fromLocalFile(path), durationMS, digest->bytes, digest->sha256};
    }
}

void RecordingArchive::endWorker()
{
    {
        const std::lock_guard guard(lock);
        if (!worker.joinable())
            return;
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep. Audio not yet written is given up.
        workerEnding = true;
        dropQueue();
    }
    // The flag ends the worker's own wait, while the stop token was passed on to the encoder. The
    // lock must be free for the join, because the worker needs it to leave.
    worker.request_stop();
    queueChanged.notify_one();
    worker.join();
}

// Called with the lock held as the worker's last step, so `settle` wakes to a final state.
void RecordingArchive::endWork()
{
    workerDone = true;
    workerEnded.notify_all();
}

void RecordingArchive::postFinished()
{
    if (whenFinished)
        callOnMainThread([this] { deliverFinished(); });
}

void RecordingArchive::callOnMainThread(std::function<void()> call) const
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive = std::weak_ptr(lifetime), call = std::move(call)] {
            // Tested when the queued call runs, so a call that outlives the archive does nothing.
            if (alive.lock())
                call();
        },
        Qt::QueuedConnection);
}

void RecordingArchive::deliverFinished()
{
    FinishedHandler finished;
    std::optional<RecordingArchiveResult> result;
    {
        const std::lock_guard guard(lock);
        // Handler and result are taken out together under the lock, and the handler runs without
        // it. It may therefore call back into the archive, whose mutex is not recursive.
        finished = std::exchange(whenFinished, {});
        result = std::exchange(handedOut, std::nullopt);
    }
    if (finished)
        finished(std::move(result));
}

void RecordingArchive::dropQueue()
{
    queue.clear();
    queuedBytes = 0;
}

// Needs the lock held. `failed` accepts neither more audio nor a later `setEnabled`.
void RecordingArchive::fail()
{
    deleteFile(releaseFile());
    current = State::failed;
}

std::optional<QString> RecordingArchive::releaseFile()
{
    // The encoder goes before the descriptor it was opened on is closed. The path is handed to the
    // caller, who decides whether the file is deleted; a second call returns none.
    file.reset();
    if (fileDescriptor >= 0) {
        ::close(fileDescriptor);
        fileDescriptor = -1;
    }
    bufferedPCM.clear();
    dropQueue();
    return std::exchange(filePath, std::nullopt);
}

void RecordingArchive::removeLeftovers(const QString &temporaryFolder)
{
    // The clock the file system stamps files with: a file made after this has a later time.
    timespec began {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
    const std::optional<QString> base
        = temporaryFolder.isEmpty() ? userTemporaryFolder() : std::optional(temporaryFolder);
    if (!base)
        return;
    const int parent
        = ::open(QFile::encodeName(*base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    // Only a folder that is this user's own and private, as the archive itself requires.
    const int folder = PrivateFolder::open(parent, QFile::encodeName(archiveFolderName));
    ::close(parent);
    if (folder < 0)
        return;
    // `closedir` also closes the descriptor given to `fdopendir`, so the listing gets a duplicate
    // and `folder` stays usable for the calls below.
    const int listed = ::dup(folder);
    DIR *entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        // A failed `fdopendir` leaves the duplicate open, so it is closed here.
        if (listed >= 0)
            ::close(listed);
        ::close(folder);
        return;
    }
    // Strictly earlier: a file stamped with the very time in `began` is kept, since it may be a
    // new recording.
    const auto isBefore = [&began](const timespec &modified) {
        return modified.tv_sec < began.tv_sec
            || (modified.tv_sec == began.tv_sec && modified.tv_nsec < began.tv_nsec);
    };
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(".m4a"))
            continue;
        struct stat status
        { };
        // Links are examined themselves, not their targets, and anything but a regular file is
        // left alone.
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode) || !isBefore(status.st_mtim))
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
    ::close(folder);
}

RecordingArchiveFactory makeRecordingArchiveFactory()
{
    // Runs on a pool thread, so the caller does not wait for the file system.
    QThreadPool::globalInstance()->start([] { RecordingArchive::removeLeftovers(); });
    return [] { return std::make_shared<RecordingArchive>(); };
}

} // namespace Quillo
