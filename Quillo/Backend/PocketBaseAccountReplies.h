#pragma once

#include "Backend/QuilloAccountAuthenticating.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// The bodies of the account routes' successful replies, read strictly: each must be a JSON
// object with every listed member of its type (members not listed are ignored), and every
// identifier, duration and URL must have the form the backend promises. Nothing when a body is
// not the reply its call expects; the account client reports that as an invalid response.
namespace Quillo::PocketBaseAccountReplies {

// A browser sign-in opened on the backend, its authorize URL checked against `authWebOrigin`.
std::optional<QuilloAuthenticationTransaction> readTransaction(
    const QByteArray &body, const QUrl &authWebOrigin);
// The session the browser's code was exchanged for ("token" and "user").
std::optional<QuilloAccountSession> readExchange(const QByteArray &body);
// The session of a PocketBase auth refresh ("token" and "record").
std::optional<QuilloAccountSession> readRefresh(const QByteArray &body);
// The challenge a deletion code was e-mailed for.
std::optional<AccountDeletionChallengeReply> readDeletionChallenge(const QByteArray &body);
// A completed deletion: true when the user must still revoke the sign-in at Apple.
std::optional<bool> readDeletion(const QByteArray &body);

} // namespace Quillo::PocketBaseAccountReplies

namespace Quillo {

// The code of one of the interface languages, as the sign-in website names its languages
// ("system" names none).
bool isWebsiteLanguageCode(QStringView code);

// Whether an authorize URL handed out by the backend leads to the sign-in website for this
// transaction: same scheme, host (both case-insensitive) and port (443 when none) as the
// origin; no user, password or fragment; the path "/app/auth", optionally after a website
// language; and the single query item "transaction" naming the transaction.
bool isValidAuthorizeURL(const QUrl &url, const QUrl &authWebOrigin, QStringView transactionID);

// The name shown for an account: the server's name with its white space collapsed, else the
// e-mail's local part collapsed the same way, else "Quillo User". A collapsed text is used only
// when it is non-empty, at most 255 bytes in UTF-8 and free of control and format characters.
QString accountDisplayName(const QString &name, const QString &email);
// The avatar initials: the display name's first visible character in upper case (full mapping,
// so "ß" gives "SS").
QString accountInitials(const QString &displayName);

} // namespace Quillo
