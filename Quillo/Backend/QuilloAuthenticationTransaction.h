#pragma once

#include "Backend/QuilloAuthenticationMethod.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace Quillo {

// One browser sign-in opened on the backend.
struct QuilloAuthenticationTransaction
{
    // A server record identifier.
    QString id;
    // As received; it passed isValidAuthorizeURL.
    QUrl authorizeURL;
    // As sent by the backend; the backend judges it during the exchange.
    QDateTime expiresAt;

    bool operator==(const QuilloAuthenticationTransaction &) const = default;
};

// The URL to open in the browser: the authorize URL with the query item "method" appended after
// its own items. Nothing when the authorize URL does not parse or already names a method.
std::optional<QUrl> browserURL(
    const QuilloAuthenticationTransaction &transaction, QuilloAuthenticationMethod method);

} // namespace Quillo
