/*
 * Reads the bodies of successful account replies and rejects whatever departs from the expected
 * form. Each reader parses the object, fetches its members, checks their presence and type
 * together, then checks their form, and only then builds its result. The sign-in reader adds the
 * authorize URL check, which compares the address with the configured origin and with the
 * transaction of the same reply. The two session readers share the helpers that derive a display
 * name and initials, so an account without a usable name still gets both.
 */
#include "Backend/PocketBaseAccountReplies.h"

#include "Backend/ServerRecordIdentifier.h"
#include "Localization/InterfaceLanguage.h"
#include "Support/Iso8601.h"
#include "Support/Json.h"
#include "Support/Unicode.h"

#include <QStringList>

#include <algorithm>
#include <string>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// What the backend promises for every deletion code; a reply naming other terms is not ours.
constexpr int deletionCodeValiditySeconds = 600;
constexpr int deletionCodeResendSeconds = 60;

// A query item of an encoded query: its name, and its value when it has one ("=" present).
struct QueryItem
{
    QString name;
    std::optional<QString> value;
};

// Splits an encoded query into decoded items in their order, keeping duplicates, so that the
// caller can insist on an exact number of items.
QList<QueryItem> queryItems(const QUrl &url)
{
    QList<QueryItem> items;
    if (!url.hasQuery())
        return items;
    // The query stays encoded until it is split, so an escaped separator remains part of its
    // value: "a=b%26c" is one item with the value "b&c", not two items.
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return items;
    // Empty pieces ("a=1&") are items too, so that no stray separator passes unnoticed.
    for (const QString &piece : query.split(u'&')) {
        // Only the first '=' separates: "a=b=c" has the value "b=c". "a=" has an empty value,
        // while "a" has none at all.
        const qsizetype equals = piece.indexOf(u'=');
        const auto decoded
            = [](QStringView text) { return QUrl::fromPercentEncoding(text.toUtf8()); };
        if (equals < 0)
            items.append({decoded(piece), std::nullopt});
        else
            items.append({decoded(QStringView(piece).left(equals)),
                decoded(QStringView(piece).sliced(equals + 1))});
    }
    return items;
}

// Equal when both are absent (empty), or both present and equal ignoring case.
bool sameIgnoringCase(const QString &left, const QString &right)
{
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

bool isAuthorizePath(const QString &path)
{
    if (path == u"/app/auth")
        return true;
    // With a language segment the path has exactly three pieces, for example a website language
    // code followed by "app" and "auth". "zh" is excluded although it may be a known code.
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    // The website serves simplified Chinese under no language segment of this form.
    return pieces.size() == 3 && isWebsiteLanguageCode(pieces[0]) && pieces[0] != u"zh"
        && pieces[1] == u"app" && pieces[2] == u"auth";
}

// White space collapsed; nothing when the result is empty, longer than 255 bytes in UTF-8 or
// holds a control or format character.
std::optional<QString> collapsedDisplayText(const QString &text)
{
    // Builds the text one code point at a time. "  Ann \n Lee " becomes "Ann Lee": a space is only
    // noted when white space is met and is written once the next visible character follows, so
    // none is left at the end.
    std::u32string collapsed;
    bool pendingSpace = false;
    for (const char32_t scalar : Unicode::scalars(text)) {
        // White space must be tested first, because a newline is also a control character and
        // would otherwise reject the whole text instead of becoming a space.
        if (Unicode::isWhitespaceOrNewline(scalar)) {
            // False while nothing has been collected, which drops leading white space.
            pendingSpace = !collapsed.empty();
            continue;
        }
        if (Unicode::isControlOrFormat(scalar))
            return std::nullopt;
        if (pendingSpace)
            collapsed.push_back(U' ');
        pendingSpace = false;
        collapsed.push_back(scalar);
    }
    if (collapsed.empty())
        return std::nullopt;
    const QString result = QString::fromUcs4(collapsed.data(), qsizetype(collapsed.size()));
    // The limit counts bytes, not characters: 128 times "é" makes 256 bytes and is refused. The
    // text is dropped as a whole, never cut.
    if (result.toUtf8().size() > 255)
        return std::nullopt;
    return result;
}

// The last resort for the display name; its first letter is also the last resort for the initials.
const QString fallbackDisplayName = u"Quillo User"_s;

} // namespace

bool isWebsiteLanguageCode(QStringView code)
{
    const auto language = fromRawValue<InterfaceLanguage>(code);
    return language && *language != InterfaceLanguage::system;
}

bool isValidAuthorizeURL(const QUrl &url, const QUrl &authWebOrigin, QStringView transactionID)
{
    if (!url.isValid() || !authWebOrigin.isValid())
        return false;
    if (!sameIgnoringCase(url.scheme(), authWebOrigin.scheme())
        || !sameIgnoringCase(url.host(), authWebOrigin.host()))
        return false;
    // A missing port counts as 443 on both sides, so an address with ":443" matches an origin that
    // names no port.
    if (url.port(443) != authWebOrigin.port(443))
        return false;
    // The search for '@' looks at the separator itself and not only at the user information around
    // it. hasFragment() is true even for a bare '#'.
    if (!url.userInfo().isEmpty() || url.authority().contains(u'@') || url.hasFragment())
        return false;
    if (!isAuthorizePath(url.path(QUrl::FullyDecoded)))
        return false;
    const QList<QueryItem> items = queryItems(url);
    // Exactly one item is allowed, so a repeated "transaction" or a trailing '&' fails. The value
    // must be present before it is dereferenced, and it is compared with the identifier
    // case-sensitively.
    return items.size() == 1 && items[0].name == u"transaction" && items[0].value
        && *items[0].value == transactionID;
}

QString accountDisplayName(const QString &name, const QString &email)
{
    if (auto collapsed = collapsedDisplayText(name))
        return *collapsed;
    // With "ann.lee" before the '@', the name is "ann.lee". An e-mail without '@' is used whole,
    // and one that begins with '@' leaves an empty text and so leads to the fallback.
    const qsizetype at = email.indexOf(u'@');
    if (auto collapsed = collapsedDisplayText(at < 0 ? email : email.left(at)))
        return *collapsed;
    return fallbackDisplayName;
}

QString accountInitials(const QString &displayName)
{
    const auto isVisible = [](char32_t scalar) {
        return !Unicode::isWhitespaceOrNewline(scalar) && !Unicode::isControlOrFormat(scalar);
    };
    // Walks through graphemes rather than code points, so a letter and its combining accent stay
    // together. Graphemes made only of white space, control or format characters are skipped;
    // without a visible one the result is "Q".
    for (const QString &character : Unicode::graphemes(displayName)) {
        const std::u32string scalars = Unicode::scalars(character);
        if (std::any_of(scalars.begin(), scalars.end(), isVisible))
            return Unicode::uppercased(character);
    }
    return fallbackDisplayName.left(1);
}

namespace PocketBaseAccountReplies {

std::optional<QuilloAuthenticationTransaction> readTransaction(
    const QByteArray &body, const QUrl &authWebOrigin)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const auto id = Json::requiredString(*object, "transaction_id");
    const auto authorizeText = Json::requiredString(*object, "authorize_url");
    const auto expiresText = Json::requiredString(*object, "expires_at");
    // The identifier's form is checked before the URL is compared with it, so the URL check can
    // take it as a well-formed server identifier.
    if (!id || !authorizeText || !expiresText || !isServerRecordIdentifier(*id))
        return std::nullopt;
    // Strict mode makes a malformed address an invalid QUrl instead of repairing it, and
    // isValidAuthorizeURL refuses an invalid one.
    const QUrl authorizeURL(*authorizeText, QUrl::StrictMode);
    if (!isValidAuthorizeURL(authorizeURL, authWebOrigin, *id))
        return std::nullopt;
    const auto expiresAt = Iso8601::parse(*expiresText, Iso8601::FractionalSeconds::excluded);
    if (!expiresAt)
        return std::nullopt;
    return QuilloAuthenticationTransaction {*id, authorizeURL, *expiresAt};
}

std::optional<QuilloAccountSession> readExchange(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const auto sessionToken = Json::requiredString(*object, "token");
    // The pointer leads into `object`, which must stay alive as long as `user` is read.
    const nlohmann::json *user = Json::requiredObject(*object, "user");
    if (!sessionToken || user == nullptr)
        return std::nullopt;
    const auto userID = Json::requiredString(*user, "id");
    const auto email = Json::requiredString(*user, "email");
    const auto name = Json::requiredString(*user, "name");
    const auto initials = Json::requiredString(*user, "initials");
    if (!userID || !email || !name || !initials)
        return std::nullopt;
    if (sessionToken->isEmpty() || !isServerRecordIdentifier(*userID) || !email->contains(u'@'))
        return std::nullopt;

    const QString displayName = accountDisplayName(*name, *email);
    const QString serverInitials = Unicode::trimmed(*initials);
    // This reply has no verified flag that is read here, so the session is marked verified
    // outright, where readRefresh takes the server's value. Initials that are blank after trimming
    // are derived from the display name: "Ann Lee" gives "A".
    return QuilloAccountSession {*sessionToken, *userID, *email, true, displayName,
        serverInitials.isEmpty() ? accountInitials(displayName) : serverInitials};
}

std::optional<QuilloAccountSession> readRefresh(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const auto newToken = Json::requiredString(*object, "token");
    const nlohmann::json *record = Json::requiredObject(*object, "record");
    if (!newToken || record == nullptr)
        return std::nullopt;
    const auto userID = Json::requiredString(*record, "id");
    const auto email = Json::requiredString(*record, "email");
    const auto verified = Json::requiredBool(*record, "verified");
    // The name may be absent, and the display name then comes from the e-mail; a name of another
    // type rejects the whole reply. Initials are not read here but always derived from the display
    // name.
    const auto name = Json::optionalString(*record, "name");
    if (!userID || !email || !verified || name.wrongType)
        return std::nullopt;
    // The id later names folders and Keychain accounts, so it must have the same form as the
    // exchange's, not merely be present.
    if (newToken->isEmpty() || !isServerRecordIdentifier(*userID))
        return std::nullopt;

    const QString displayName = accountDisplayName(name.value.value_or(QString()), *email);
    return QuilloAccountSession {
        *newToken, *userID, *email, *verified, displayName, accountInitials(displayName)};
}

std::optional<AccountDeletionChallengeReply> readDeletionChallenge(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const auto id = Json::requiredString(*object, "challenge_id");
    const auto expiresIn = Json::requiredInteger(*object, "expires_in");
    const auto retryAfter = Json::requiredInteger(*object, "retry_after");
    // Both durations must match exactly, so an "expires_in" of 599 rejects the reply. That is why
    // the constants can be returned below in place of the parsed numbers.
    if (!id || !expiresIn || !retryAfter || !isServerRecordIdentifier(*id)
        || *expiresIn != deletionCodeValiditySeconds || *retryAfter != deletionCodeResendSeconds)
        return std::nullopt;
    return AccountDeletionChallengeReply {
        *id, deletionCodeValiditySeconds, deletionCodeResendSeconds};
}

// Three outcomes share this type: nothing for an unacceptable reply, false for a finished
// deletion, and true when the user still has a step to take at Apple.
std::optional<bool> readDeletion(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const auto deleted = Json::requiredBool(*object, "deleted");
    const auto auditReference = Json::requiredString(*object, "audit_reference");
    const auto providerAction = Json::optionalString(*object, "provider_action_required");
    // A well-formed "deleted": false is refused like a malformed body, so a result with a value
    // means that the server confirmed the deletion.
    if (!deleted || !*deleted || !auditReference || !isServerRecordIdentifier(*auditReference)
        || providerAction.wrongType)
        return std::nullopt;
    if (providerAction.isMissing())
        return false;
    if (*providerAction.value == u"apple")
        return true;
    // A provider other than "apple" is not treated as no action needed: the reply is refused, and
    // the account client reports an invalid response.
    return std::nullopt;
}

} // namespace PocketBaseAccountReplies

} // namespace Quillo
