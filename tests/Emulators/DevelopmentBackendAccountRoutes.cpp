/*
 * Installs the HTTP side of accounts: browser sign-in, code exchange, session refresh, account
 * deletion, and the small web pages a person needs for them. Handlers check the request's shape,
 * hand the work to one shared DevelopmentAccounts object and turn its result into JSON, HTML or a
 * redirect. A sign-in passes through several of them in order: a POST opens a transaction and
 * returns an authorize URL, the page there submits a form to app/auth/complete, that redirects to
 * the program with a code, and the exchange route swaps the code for a token. The token then goes
 * into the Authorization header of the refresh and deletion routes.
 */
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentBackendRoutes.h"

#include "Backend/PocketBaseAccountReplies.h"
#include "Localization/InterfaceLanguage.h"
#include "Support/Iso8601.h"

#include <QHash>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// The same three members as the server's own error replies, so a client needs one way of reading
// errors.
BackendReply errorReply(int status, const char *message)
{
    return BackendReply::json(
        status, {{"code", status}, {"message", message}, {"data", nlohmann::json::object()}});
}

BackendReply badRequest()
{
    return errorReply(400, "Something went wrong while processing your request.");
}

// PocketBase's answer to a missing or unknown token.
BackendReply unauthorized()
{
    return errorReply(401, "The request requires valid record authorization token.");
}

// The body as an object with exactly these members, all strings.
std::optional<QHash<QString, QString>> stringMembers(
    const BackendRequest &request, std::initializer_list<const char *> keys)
{
    const auto body = request.json();
    // Equal size together with the lookup of each key below rules out extra members: for the key
    // "locale", a body with "locale" and one more member has size 2 instead of 1 and is refused.
    if (!body || !body->is_object() || body->size() != keys.size())
        return std::nullopt;
    QHash<QString, QString> members;
    for (const char *key : keys) {
        const auto found = body->find(key);
        if (found == body->end() || !found->is_string())
            return std::nullopt;
        members.insert(QString::fromUtf8(key), QString::fromStdString(found->get<std::string>()));
    }
    return members;
}

// The JSON library expects its strings in UTF-8, which toStdString produces.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Takes the URL alphabet only, so "+", "/" and the padding "=" are refused. The caller's length of
// 43 is what 32 bytes need without padding: 256 bits at 6 per character, rounded up.
bool isBase64URL(const QString &text, qsizetype length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'_';
    });
}

// The website serves English and Chinese at its root, every other language under its code.
QString authorizePath(const QString &locale)
{
    // For example "en" gives "/app/auth" and "fr" gives "/fr/app/auth". Each path produced here
    // needs a matching page route in installAccountRoutes.
    if (locale == u"en" || locale == u"zh")
        return u"/app/auth"_s;
    return u'/' + locale + u"/app/auth"_s;
}

// The user of the raw token in "Authorization".
const DevelopmentAccounts::User *authorizedUser(
    const DevelopmentAccounts &accounts, const BackendRequest &request)
{
    // The whole header value is the token, with no scheme word such as "Bearer" in front. A
    // missing or empty header is turned away without a lookup.
    const QByteArray token = request.header("Authorization");
    return token.isEmpty() ? nullptr : accounts.userForToken(QString::fromUtf8(token));
}

// A value of an HTML form sent with GET, where "+" stands for a space.
QString formValue(const QUrlQuery &query, const QString &key)
{
    // The value is fetched still encoded, because after decoding a typed plus and a space could
    // not be told apart. "a%2Bb+c" first becomes "a%2Bb c" and then "a+b c".
    QByteArray encoded = query.queryItemValue(key, QUrl::FullyEncoded).toUtf8();
    encoded.replace('+', ' ');
    return QUrl::fromPercentEncoding(encoded);
}

BackendReply htmlReply(int status, const QString &html)
{
    BackendReply reply;
    reply.status = status;
    reply.body = html.toUtf8();
    reply.headers.append(
        std::pair<QByteArray, QByteArray>("Content-Type", "text/html; charset=utf-8"));
    return reply;
}

BackendReply signInPage(const DevelopmentAccounts &accounts, const BackendRequest &request)
{
    const QString id = request.query.queryItemValue(u"transaction"_s);
    const DevelopmentAccounts::Transaction *transaction = accounts.transaction(id);
    // The expiry is checked here as well as the lookup, as a transaction may still be stored after
    // its time has run out.
    if (transaction == nullptr || transaction->expiresAt <= QDateTime::currentDateTimeUtc())
        return htmlReply(404,
            u"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<title>Sign-in expired</title></head><body><p>This sign-in link has expired. Start "
            "again from Quillo.</p></body></html>"_s);
    // Taken from the URL as it is and only carried along in the form; app/auth/complete decides
    // whether it is a known method.
    const QString method = request.query.queryItemValue(u"method"_s);
    // Both values end up inside quoted attributes, so they are escaped to keep a quote or angle
    // bracket from ending the attribute. They go into one arg call, which does not look for
    // placeholders in the inserted text.
    return htmlReply(200, uR"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Sign in to Quillo (development)</title></head>
<body>
<h1>Sign in to Quillo</h1>
<p>Development backend: any e-mail address signs in, no password is asked.</p>
<form method="get" action="/app/auth/complete">
<input type="hidden" name="transaction" value="%1">
<input type="hidden" name="method" value="%2">
<p><label>E-mail <input type="email" name="email" value="developer@example.com" required></label></p>
<p><label>Name <input type="text" name="name" value="Quillo Developer"></label></p>
<p><button type="submit">Sign in</button></p>
</form>
</body>
</html>
)"_s.arg(transaction->id.toHtmlEscaped(), method.toHtmlEscaped()));
}

// The terms or the privacy policy the sign-in screen links to: the development backend has none.
BackendReply legalPage(const QString &title)
{
    return htmlReply(200, uR"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>%1 (development)</title></head>
<body>
<h1>%1</h1>
<p>This is Quillo's development backend, running on this computer. It has no %2 of its own:
what you enter stays in its folder on this computer.</p>
</body>
</html>
)"_s.arg(title, title.toLower()));
}

} // namespace

// Handlers keep a reference to the accounts object, which must therefore outlive them. As a child
// of the backend it does: the backend's server member, which holds the handlers, is destroyed
// before the QObject base deletes its children.
void installAccountRoutes(DevelopmentBackend &backend)
{
    // An object that is already there is kept, so installing the routes again does not lose users
    // or sessions.
    DevelopmentAccounts *existing = DevelopmentAccounts::of(backend);
    DevelopmentAccounts &accounts = existing ? *existing : *new DevelopmentAccounts(backend);

    backend.handle(
        "POST", u"api/quillo/v1/auth/transactions"_s, [&accounts](const BackendRequest &request) {
            const auto body = stringMembers(request, {"state", "locale", "code_challenge"});
            // The locale must be a website language because it becomes part of the authorize path;
            // the state only has to be non-empty, since it is handed back to the client unchanged.
            if (!body || body->value(u"state"_s).isEmpty()
                || !isWebsiteLanguageCode(body->value(u"locale"_s))
                || !isBase64URL(body->value(u"code_challenge"_s), 43))
                return badRequest();
            const auto transaction = accounts.openTransaction(body->value(u"state"_s),
                body->value(u"locale"_s), body->value(u"code_challenge"_s));
            // A copy, so the configured origin stays as it was; its path and query are replaced.
            // With the locale "fr" the result is the origin followed by
            // "/fr/app/auth?transaction=" and the id.
            QUrl authorizeURL = accounts.authWebOrigin();
            authorizeURL.setPath(authorizePath(transaction.locale));
            authorizeURL.setQuery(u"transaction="_s + transaction.id);
            return BackendReply::json(200,
                {{"transaction_id", utf8(transaction.id)},
                    {"authorize_url", utf8(authorizeURL.toString(QUrl::FullyEncoded))},
                    {"expires_at",
                        utf8(Iso8601::format(
                            transaction.expiresAt, Iso8601::FractionalSeconds::excluded))}});
        });

    backend.handle(
        "POST", u"api/quillo/v1/auth/exchange"_s, [&accounts](const BackendRequest &request) {
            const auto body
                = stringMembers(request, {"transaction_id", "code", "state", "code_verifier"});
            // A body of the wrong shape is refused before exchange is called and so does not use
            // up the transaction.
            if (!body)
                return badRequest();
            const auto token = accounts.exchange(body->value(u"transaction_id"_s),
                body->value(u"code"_s), body->value(u"state"_s), body->value(u"code_verifier"_s));
            // A user is only found when there is a token, so the single null check below covers a
            // failed exchange too and the token may be dereferenced after it. Both failures give
            // the same 400, which does not say which value was wrong.
            const DevelopmentAccounts::User *user = token ? accounts.userForToken(*token) : nullptr;
            if (user == nullptr)
                return badRequest();
            return BackendReply::json(200,
                {{"token", utf8(*token)},
                    {"user",
                        {{"id", utf8(user->id)}, {"email", utf8(user->email)},
                            {"name", utf8(user->name)},
                            {"initials",
                                utf8(accountInitials(
                                    accountDisplayName(user->name, user->email)))}}}});
        });

    backend.handle("POST", u"api/collections/users/auth-refresh"_s,
        [&accounts](const BackendRequest &request) {
            // Comes before the token check, so a request with an unknown token uses up a drop as
            // well, and no new token is issued for a dropped one. With a value of 2, the first two
            // refreshes are dropped and the third is answered.
            if (accounts.refreshesToDrop > 0) {
                --accounts.refreshesToDrop;
                BackendReply dropped;
                dropped.hangUp = BackendReply::HangUp::drop;
                // The drop waits for the gate if one is set, but refreshDelay is not applied to
                // it.
                dropped.gate = accounts.refreshGate;
                return dropped;
            }
            const DevelopmentAccounts::User *user = authorizedUser(accounts, request);
            if (user == nullptr)
                return unauthorized();
            // An empty object is enough; its members are not looked at.
            const auto body = request.json();
            if (!body || !body->is_object())
                return badRequest();
            // Issued when the request arrives, not when the reply leaves: with a delay or a shut
            // gate the token already exists while the client is still waiting, even if it never
            // receives it.
            const QString token = accounts.issueToken(user->id);
            BackendReply refreshed = BackendReply::json(200,
                {{"token", utf8(token)},
                    {"record",
                        {{"id", utf8(user->id)}, {"collectionId", "_pb_users_auth_"},
                            {"collectionName", "users"}, {"created", "2025-01-01 00:00:00.000Z"},
                            {"updated", "2025-01-01 00:00:00.000Z"}, {"email", utf8(user->email)},
                            {"emailVisibility", false}, {"verified", true},
                            {"name", utf8(user->name)}, {"avatar", ""}}}});
            // With a shut gate the delay starts at its opening; otherwise it starts now.
            refreshed.delay = accounts.refreshDelay;
            refreshed.gate = accounts.refreshGate;
            return refreshed;
        });

    backend.handle("POST", u"api/quillo/v1/account/deletion-challenges"_s,
        [&accounts](const BackendRequest &request) {
            const DevelopmentAccounts::User *user = authorizedUser(accounts, request);
            if (user == nullptr)
                return unauthorized();
            const auto body = stringMembers(request, {"locale"});
            if (!body || !isWebsiteLanguageCode(body->value(u"locale"_s)))
                return badRequest();
            // The code itself is not part of the reply; the accounts object announces it through
            // its deletionCodeMailed signal, and the client gets only the challenge's id.
            const auto challenge = accounts.openDeletionChallenge(user->id);
            if (!challenge)
                return errorReply(429, "Too many requests. Wait a minute before asking again.");
            // Both times are in seconds, counted from now: the code is good for 600 and another
            // may be asked for after 60.
            return BackendReply::json(200,
                {{"challenge_id", utf8(challenge->id)},
                    {"expires_in", DevelopmentAccounts::deletionCodeLifetimeSeconds},
                    {"retry_after", DevelopmentAccounts::deletionResendSeconds}});
        });

    backend.handle(
        "POST", u"api/quillo/v1/account/delete"_s, [&accounts](const BackendRequest &request) {
            const DevelopmentAccounts::User *user = authorizedUser(accounts, request);
            if (user == nullptr)
                return unauthorized();
            const auto body = stringMembers(request, {"challenge_id", "code"});
            if (!body)
                return badRequest();
            // Read before the deletion, after which the user pointer no longer points to a user.
            const bool apple = user->method == u"apple";
            const auto audit = accounts.deleteAccount(
                user->id, body->value(u"challenge_id"_s), body->value(u"code"_s));
            // A wrong code, an expired challenge and another user's challenge all get this same
            // answer.
            if (!audit)
                return badRequest();
            nlohmann::json reply = {{"deleted", true}, {"audit_reference", utf8(*audit)}};
            // Present only after an Apple sign-in; for other methods the member is left out rather
            // than sent empty.
            if (apple)
                reply["provider_action_required"] = "apple";
            return BackendReply::json(200, reply);
        });

    // The sign-in website, for a person running the development backend with a browser.
    const auto page
        = [&accounts](const BackendRequest &request) { return signInPage(accounts, request); };
    // The path for English and Chinese; the loop adds one route per language code, matching what
    // authorizePath builds. The system entry is a setting rather than a language and has no page.
    backend.handle("GET", u"app/auth"_s, page);
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        if (language != InterfaceLanguage::system)
            backend.handle("GET", rawValue(language) + u"/app/auth"_s, page);
    }
    backend.handle(
        "GET", u"terms"_s, [](const BackendRequest &) { return legalPage(u"Terms of Service"_s); });
    backend.handle(
        "GET", u"privacy"_s, [](const BackendRequest &) { return legalPage(u"Privacy Policy"_s); });
    backend.handle("GET", u"app/auth/complete"_s, [&accounts](const BackendRequest &request) {
        const QString id = request.query.queryItemValue(u"transaction"_s);
        const QString method = formValue(request.query, u"method"_s);
        // An empty method is accepted because the sign-in page submits one when its own URL named
        // none.
        const bool knownMethod
            = method.isEmpty() || method == u"google" || method == u"apple" || method == u"email";
        // An unknown method is stopped here, so completeSignIn is not called and the transaction
        // stays as it was. E-mail and name are trimmed, since spaces around them are easily typed
        // in a form.
        const auto code = knownMethod
            ? accounts.completeSignIn(id, formValue(request.query, u"email"_s).trimmed(),
                formValue(request.query, u"name"_s).trimmed(), method)
            : std::nullopt;
        if (!code)
            return htmlReply(400,
                u"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                "<title>Sign-in failed</title></head><body><p>This sign-in link has expired or "
                "the e-mail address is not valid. Start again from Quillo.</p></body></html>"_s);
        QUrlQuery callback;
        // Encoded by hand first, because QUrlQuery takes its items as already encoded: a "+" or
        // "&" in the value would otherwise reach the program as a space or as the start of another
        // item.
        callback.addQueryItem(u"code"_s, QString::fromLatin1(QUrl::toPercentEncoding(*code)));
        // The transaction can be looked up without a null check because a code is handed out only
        // for a known one. The state goes back so that the program can match this answer to the
        // sign-in it started.
        callback.addQueryItem(u"state"_s,
            QString::fromLatin1(QUrl::toPercentEncoding(accounts.transaction(id)->state)));
        BackendReply reply;
        // The redirect goes to the program's own URL scheme, so the browser passes the code and
        // state to the program instead of loading a page.
        reply.status = 302;
        reply.headers.append(std::pair<QByteArray, QByteArray>(
            "Location", "quillo://auth/callback?" + callback.query(QUrl::FullyEncoded).toUtf8()));
        return reply;
    });
}

} // namespace Quillo
