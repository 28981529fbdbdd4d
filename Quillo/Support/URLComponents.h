#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace Quillo {

// One "name=value" item of a URL query. An item without "=" has no value, which is not the same
// as an empty one ("name=").
struct URLQueryItem
{
    QString name;
    std::optional<QString> value;

    bool operator==(const URLQueryItem &) const = default;
};

// The parts of an absolute URL, split as RFC 3986 writes them and never resolved against a base.
// QUrl is not used for this because it folds the scheme and host to lower case and tolerates
// text that a strict reader must refuse. Host, path, query items and fragment are percent-decoded;
// the scheme is kept exactly as written.
struct URLComponents
{
    QString scheme;
    // Present when the URL has an authority ("//…"); without user information or port.
    std::optional<QString> host;
    QString path;
    // Present when the URL has a "?", even with nothing after it.
    std::optional<QList<URLQueryItem>> queryItems;
    // Present when the URL has a "#", even with nothing after it.
    std::optional<QString> fragment;

    // Nothing when `text` has no scheme, holds a character a URL may not contain, a malformed
    // percent escape, or an escape that does not decode to UTF-8.
    static std::optional<URLComponents> parse(QStringView text);

    bool operator==(const URLComponents &) const = default;
};

} // namespace Quillo
