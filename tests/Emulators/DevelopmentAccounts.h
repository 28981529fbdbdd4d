#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace Quillo {

class DevelopmentBackend;
class ReplyGate;

// The accounts of the development backend: sign-in transactions and their codes, session
// tokens, users and deletion challenges. The account routes (DevelopmentBackendAccountRoutes)
// translate HTTP to and from these operations; tests reach the same object to seed a session
// or read the code an e-mail would have carried.
class DevelopmentAccounts : public QObject
{
    Q_OBJECT

public:
    struct User
    {
        QString id;
        QString email;
        QString name;
        // The method of the last browser sign-in ("google", "apple", "email"), if any.
        QString method;
    };

    struct Transaction
    {
        QString id;
        QString state;
        QString locale;
        QString codeChallenge;
        QDateTime expiresAt;
        // Set once the user signed in on the website; each code is good for one exchange.
        QString code;
        QString userID;
    };

    struct DeletionChallenge
    {
        QString id;
        QString userID;
        QString code;
        QDateTime expiresAt;
        QDateTime sentAt;
    };

    static constexpr int transactionLifetimeSeconds = 600;
    static constexpr int deletionCodeLifetimeSeconds = 600;
    static constexpr int deletionResendSeconds = 60;

    // Made by installAccountRoutes as a child of the backend.
    explicit DevelopmentAccounts(DevelopmentBackend &backend);
    // The backend's accounts; nullptr before installAccountRoutes.
    static DevelopmentAccounts *of(DevelopmentBackend &backend);

    // The next this many session refreshes find their connection dropped without an answer, as
    // on a network that is not up yet.
    int refreshesToDrop = 0;
    // Session refreshes are answered after this much real time, as by a distant server.
    std::chrono::milliseconds refreshDelay {0};
    // When set, session refreshes are answered, or dropped, only once it opens.
    std::shared_ptr<ReplyGate> refreshGate;

    // Where authorize URLs point: the backend's own base URL unless set.
    QUrl authWebOrigin() const { return webOrigin; }
    void setAuthWebOrigin(const QUrl &origin) { webOrigin = origin; }

    Transaction openTransaction(
        const QString &state, const QString &locale, const QString &codeChallenge);
    const Transaction *transaction(const QString &id) const;
    // The website's sign-in: finds or makes the user with this e-mail and hands out the code
    // the browser returns to the program. Nothing for an unknown or expired transaction.
    std::optional<QString> completeSignIn(const QString &transactionID, const QString &email,
        const QString &name, const QString &method);
    // A new session token for the transaction's user, when the code, state and verifier match
    // and the transaction is still open; the transaction is used up either way.
    std::optional<QString> exchange(const QString &transactionID, const QString &code,
        const QString &state, const QString &codeVerifier);

    // A session for a user made on the spot, for tests that start signed in.
    QString signIn(const QString &email, const QString &name, const QString &method = {});
    const User *userForToken(const QString &token) const;
    const User *user(const QString &id) const;
    QString issueToken(const QString &userID);

    // A new code for the user, "mailed" by deletionCodeMailed; nothing while the user's last code
    // is younger than the resend wait.
    std::optional<DeletionChallenge> openDeletionChallenge(const QString &userID);
    const DeletionChallenge *deletionChallenge(const QString &id) const;
    // Deletes the user, its tokens and challenges, and announces it by accountDeleted; the audit
    // reference, or nothing when the challenge is not the user's, has expired or the code is
    // wrong.
    std::optional<QString> deleteAccount(
        const QString &userID, const QString &challengeID, const QString &code);

    // The users and their session tokens as JSON, and back; sign-ins under way and deletion
    // challenges are short-lived and left out. Restoring skips entries that are not well-formed.
    nlohmann::json state() const;
    void restore(const nlohmann::json &state);

    // A fresh server record identifier (15 lower-case letters and digits).
    static QString makeRecordID();

Q_SIGNALS:
    // The e-mail the real backend would send; the development server shows it to its user.
    void deletionCodeMailed(const QString &email, const QString &code);
    // The user is gone: whatever else the backend keeps for them goes as well.
    void accountDeleted(const QString &userID);

private:
    QUrl webOrigin;
    QHash<QString, Transaction> transactions;
    QHash<QString, User> users;
    // Token to user id.
    QHash<QString, QString> tokens;
    QHash<QString, DeletionChallenge> challenges;
};

} // namespace Quillo
