/*
 * Keeps the accounts of the development backend in memory and plays the server's side of sign-in
 * and account deletion. A sign-in runs through openTransaction, completeSignIn and exchange, which
 * turns the one-time code into a token; userForToken later maps that token back to its user.
 * Deletion runs through openDeletionChallenge, which announces a code by signal, and
 * deleteAccount, which checks it. state() and restore() carry users and tokens over, while open
 * transactions and deletion challenges are left out.
 */
#include "Emulators/DevelopmentAccounts.h"

#include "Backend/QuilloAuthenticationProof.h"
#include "Emulators/DevelopmentBackend.h"
#include "Support/Json.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <algorithm>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

// Unpadded URL-safe Base64 turns three bytes into four characters, so 32 bytes give 43 characters
// that fit in a URL without escaping.
QString randomText(int byteCount)
{
    QByteArray bytes(byteCount, '\0');
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// The backend becomes the QObject parent: it deletes this object, and of() finds it among the
// direct children.
DevelopmentAccounts::DevelopmentAccounts(DevelopmentBackend &backend)
    : QObject(&backend), webOrigin(backend.baseURL())
{ }

DevelopmentAccounts *DevelopmentAccounts::of(DevelopmentBackend &backend)
{
    return backend.findChild<DevelopmentAccounts *>(QString(), Qt::FindDirectChildrenOnly);
}

QString DevelopmentAccounts::makeRecordID()
{
    static constexpr char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 15; ++i)
        id.append(QChar(alphabet[QRandomGenerator::system()->bounded(36)]));
    return id;
}

DevelopmentAccounts::Transaction DevelopmentAccounts::openTransaction(
    const QString &state, const QString &locale, const QString &codeChallenge)
{
    Transaction transaction {makeRecordID(), state, locale, codeChallenge,
        now().addSecs(transactionLifetimeSeconds), {}, {}};
    transactions.insert(transaction.id, transaction);
    return transaction;
}

// The pointer refers into the container, so use it before the transactions change again; null
// means an unknown ID. An expired transaction is still returned.
const DevelopmentAccounts::Transaction *DevelopmentAccounts::transaction(const QString &id) const
{
    const auto found = transactions.constFind(id);
    return found != transactions.cend() ? &*found : nullptr;
}

std::optional<QString> DevelopmentAccounts::completeSignIn(
    const QString &transactionID, const QString &email, const QString &name, const QString &method)
{
    const auto found = transactions.find(transactionID);
    if (found == transactions.end() || found->expiresAt <= now() || !email.contains(u'@'))
        return std::nullopt;
    QString userID;
    for (const User &candidate : std::as_const(users)) {
        if (candidate.email == email)
            userID = candidate.id;
    }
    // A known email keeps its user ID, so tokens issued earlier stay valid, while name and method
    // take the latest values.
    if (userID.isEmpty()) {
        userID = makeRecordID();
        users.insert(userID, User {userID, email, name, method});
    } else {
        users[userID].name = name;
        users[userID].method = method;
    }
    // 64 characters: inside the 43 to 128 the program accepts.
    found->code = randomText(48);
    found->userID = userID;
    return found->code;
}

std::optional<QString> DevelopmentAccounts::exchange(const QString &transactionID,
    const QString &code, const QString &state, const QString &codeVerifier)
{
    const auto found = transactions.find(transactionID);
    if (found == transactions.end())
        return std::nullopt;
    // Copied and erased before any check, so a transaction serves one attempt: a wrong code or
    // verifier uses it up too.
    const Transaction transaction = *found;
    transactions.erase(found);
    // An unfinished sign-in has an empty code, which an empty argument would match without the
    // first test. The user is looked up again because the account may have been deleted since.
    const bool matches = !transaction.code.isEmpty() && transaction.code == code
        && transaction.state == state
        && authenticationCodeChallenge(codeVerifier) == transaction.codeChallenge
        && transaction.expiresAt > now() && users.contains(transaction.userID);
    if (!matches)
        return std::nullopt;
    return issueToken(transaction.userID);
}

QString DevelopmentAccounts::signIn(
    const QString &email, const QString &name, const QString &method)
{
    const QString userID = makeRecordID();
    users.insert(userID, User {userID, email, name, method});
    return issueToken(userID);
}

const DevelopmentAccounts::User *DevelopmentAccounts::userForToken(const QString &token) const
{
    const auto found = tokens.constFind(token);
    return found != tokens.cend() ? user(*found) : nullptr;
}

const DevelopmentAccounts::User *DevelopmentAccounts::user(const QString &id) const
{
    const auto found = users.constFind(id);
    return found != users.cend() ? &*found : nullptr;
}

QString DevelopmentAccounts::issueToken(const QString &userID)
{
    const QString token = u"dev."_s + randomText(32);
    tokens.insert(token, userID);
    return token;
}

std::optional<DevelopmentAccounts::DeletionChallenge> DevelopmentAccounts::openDeletionChallenge(
    const QString &userID)
{
    const QDateTime sentAt = now();
    // A code sent at T blocks another for the same user until T + deletionResendSeconds; at that
    // exact moment a new one is allowed. Earlier challenges stay usable until they expire.
    const bool throttled
        = std::any_of(challenges.cbegin(), challenges.cend(), [&](const auto &open) {
              return open.userID == userID && open.sentAt.addSecs(deletionResendSeconds) > sentAt;
          });
    if (throttled)
        return std::nullopt;
    // Zero padding keeps six digits: 42 becomes 000042, and the bound excludes 1000000.
    const QString code
        = u"%1"_s.arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QChar(u'0'));
    DeletionChallenge challenge {
        makeRecordID(), userID, code, sentAt.addSecs(deletionCodeLifetimeSeconds), sentAt};
    challenges.insert(challenge.id, challenge);
    // The challenge is stored first, so a directly connected slot can already look it up.
    if (const User *owner = user(userID))
        Q_EMIT deletionCodeMailed(owner->email, code);
    return challenge;
}

const DevelopmentAccounts::DeletionChallenge *DevelopmentAccounts::deletionChallenge(
    const QString &id) const
{
    const auto found = challenges.constFind(id);
    return found != challenges.cend() ? &*found : nullptr;
}

std::optional<QString> DevelopmentAccounts::deleteAccount(
    const QString &userID, const QString &challengeID, const QString &code)
{
    const DeletionChallenge *challenge = deletionChallenge(challengeID);
    if (challenge == nullptr || challenge->userID != userID || challenge->code != code
        || challenge->expiresAt <= now())
        return std::nullopt;
    users.remove(userID);
    // The user's tokens and open challenges go too, so no later lookup leads to the deleted
    // account. Removing the challenges also ends the life of what the challenge pointer refers to,
    // so it must not be read after that.
    tokens.removeIf([&](const auto &entry) { return entry.value() == userID; });
    challenges.removeIf([&](const auto &entry) { return entry.value().userID == userID; });
    Q_EMIT accountDeleted(userID);
    return makeRecordID();
}

nlohmann::json DevelopmentAccounts::state() const
{
    // Started as objects so that empty collections save as {} rather than null, since restore()
    // asks for objects.
    nlohmann::json savedUsers = nlohmann::json::object();
    for (const User &user : users) {
        savedUsers[user.id.toStdString()] = {{"email", user.email.toStdString()},
            {"name", user.name.toStdString()}, {"method", user.method.toStdString()}};
    }
    nlohmann::json savedTokens = nlohmann::json::object();
    for (auto entry = tokens.cbegin(); entry != tokens.cend(); ++entry)
        savedTokens[entry.key().toStdString()] = entry.value().toStdString();
    return {{"users", savedUsers}, {"tokens", savedTokens}};
}

void DevelopmentAccounts::restore(const nlohmann::json &state)
{
    if (const nlohmann::json *savedUsers = Json::requiredObject(state, "users")) {
        // Entries are merged in one by one, and an incomplete one is skipped without dropping the
        // rest.
        for (const auto &[id, saved] : savedUsers->items()) {
            const auto email = Json::requiredString(saved, "email");
            const auto name = Json::requiredString(saved, "name");
            const auto method = Json::requiredString(saved, "method");
            if (email && name && method) {
                const QString userID = QString::fromStdString(id);
                users.insert(userID, User {userID, *email, *name, *method});
            }
        }
    }
    if (const nlohmann::json *savedTokens = Json::requiredObject(state, "tokens")) {
        for (const auto &[token, userID] : savedTokens->items()) {
            const auto owner = Json::asString(userID);
            // Users are restored first because a token is kept when its owner exists; one that
            // belongs to a skipped user is dropped.
            if (owner && users.contains(*owner))
                tokens.insert(QString::fromStdString(token), *owner);
        }
    }
}

} // namespace Quillo
