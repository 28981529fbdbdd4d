#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace Quillo {

// What one start of the program asks of the instance that already runs: open these URLs (the
// browser's sign-in callback arrives this way), or, with none, come forward again. The URLs are
// kept as the text given, never normalised (QUrl would lower-case the scheme and host), so that
// their readers can compare them exactly.
struct LaunchRequest
{
    QStringList urls;

    bool isReopen() const { return urls.isEmpty(); }

    // The URLs follow "--" on the command line, as the desktop entry passes them
    // ("quillo -- %u"); every other argument is ignored, and so is a text that is not a URL.
    static LaunchRequest fromArguments(const QStringList &arguments);

    // The form sent between two instances, and its strict reading.
    QByteArray encoded() const;
    static std::optional<LaunchRequest> decoded(const QByteArray &bytes);

    bool operator==(const LaunchRequest &) const = default;
};

} // namespace Quillo
