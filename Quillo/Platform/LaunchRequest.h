#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <variant>

namespace Quillo {

// What one start of the program asks of the instance that already runs: open these URLs (the
// browser's sign-in callback arrives this way), or, with none, come forward again. The URLs are
// kept as the text given, never normalised (QUrl would lower-case the scheme and host), so that
// their readers can compare them exactly.
struct LaunchRequest
{
    QStringList urls;

    bool isReopen() const { return urls.isEmpty(); }

    // An argument a start does not take, and why, as the command line's error says it.
    struct ArgumentError
    {
        QString message;
        bool operator==(const ArgumentError &) const = default;
    };

    // From the program's arguments once Qt has taken its own (the first is the program): the
    // URLs follow "--", as the desktop entry passes them ("quillo -- %u"), or a single
    // "quillo:" link is given alone, as a user types it. Any other argument is an error.
    static std::variant<LaunchRequest, ArgumentError> fromArguments(const QStringList &arguments);

    // The form sent between two instances, and its strict reading.
    QByteArray encoded() const;
    static std::optional<LaunchRequest> decoded(const QByteArray &bytes);

    bool operator==(const LaunchRequest &) const = default;
};

} // namespace Quillo
