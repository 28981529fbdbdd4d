#pragma once

#include "Support/Result.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace Quillo {

// A regular file opened for reading, checked on its opened descriptor: whatever is at the path
// (a FIFO without a writer, a device), opening returns at once, and what is read is the file
// that was checked, even when the path is changed in between. Links are followed. Blocks on the
// disk; any thread.
class RegularFile
{
public:
    enum class Problem { missing, unreadable, notARegularFile };

    static Result<RegularFile, Problem> open(const QString &path);

    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&) = delete;
    RegularFile(const RegularFile &) = delete;
    ~RegularFile();

    // As the file was when it was opened.
    qint64 size() const { return byteCount; }
    // Since the epoch, as the file was when it was opened.
    std::chrono::nanoseconds modificationTime() const { return modified; }
    // At most `maximumBytes` from the start; none when the read fails.
    std::optional<QByteArray> read(qint64 maximumBytes);

private:
    RegularFile(int descriptor, qint64 byteCount, std::chrono::nanoseconds modified);

    int descriptor;
    qint64 byteCount;
    std::chrono::nanoseconds modified;
};

} // namespace Quillo
