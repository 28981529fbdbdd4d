#include "Backend/ServerURL.h"

namespace Quillo {

std::optional<QUrl> validatedServerURL(
    const QString &text, QStringView scheme, const QStringList &allowedPaths)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return std::nullopt;
    // An "@" in the authority means user information, even an empty one.
    if (url.authority().contains(u'@') || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    if (!allowedPaths.contains(url.path(QUrl::FullyEncoded)))
        return std::nullopt;
    return url;
}

} // namespace Quillo
