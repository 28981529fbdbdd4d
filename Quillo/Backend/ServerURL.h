#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Quillo {

// A server address taken from configuration: `text` (already trimmed) must be an absolute URL
// with the given scheme (any letter case), a host, and one of `allowedPaths` as its encoded path;
// user information (even empty), a query and a fragment are refused. Nothing when it fails.
std::optional<QUrl> validatedServerURL(
    const QString &text, QStringView scheme, const QStringList &allowedPaths);

} // namespace Quillo
