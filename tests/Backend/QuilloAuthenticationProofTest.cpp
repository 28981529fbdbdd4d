/*
 * Checks the values that protect a browser sign-in, and the way that sign-in reaches the browser.
 * The first tests compare a code challenge with a published example, then check generated proofs
 * and random tokens for shape, length and freshness. The later ones build a transaction around an
 * authorize URL, derive a browser URL from it for a sign-in method, and pass a URL to a presenter
 * backed by a fake desktop.
 */
#include "Backend/QuilloAuthenticationProof.h"
#include "Backend/BrowserAuthenticationPresenter.h"
#include "Backend/QuilloAuthenticationTransaction.h"

#include "Fakes/FakeURLOpener.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// 32 bytes are 256 bits; at 6 bits a character that takes 43 characters, with no "=" padding
// allowed.
bool isURLSafeBase64Of32Bytes(const QString &text)
{
    static const QRegularExpression shape(u"^[A-Za-z0-9_-]{43}$"_s);
    return shape.match(text).hasMatch();
}

TEST(QuilloAuthenticationProofTest, ChallengeIsTheVerifiersS256Digest)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(authenticationCodeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
        u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
}

TEST(QuilloAuthenticationProofTest, ProofsAreFreshAndWellFormed)
{
    const auto first = makeAuthenticationProof();
    const auto second = makeAuthenticationProof();
    ASSERT_TRUE(first.hasValue());
    ASSERT_TRUE(second.hasValue());
    for (const auto *proof : {&first.value(), &second.value()}) {
        EXPECT_TRUE(isURLSafeBase64Of32Bytes(proof->state));
        EXPECT_TRUE(isURLSafeBase64Of32Bytes(proof->codeVerifier));
        EXPECT_TRUE(isURLSafeBase64Of32Bytes(proof->codeChallenge));
        // Comparing inside EXPECT_TRUE means a failure prints the expression, not the verifier or
        // challenge.
        EXPECT_TRUE(proof->codeChallenge == authenticationCodeChallenge(proof->codeVerifier));
        EXPECT_FALSE(proof->state == proof->codeVerifier);
    }
    // Checks every field of the second proof against all fields of the first, so a value reused
    // under another name also fails.
    const QStringList firstFields {
        first.value().state, first.value().codeVerifier, first.value().codeChallenge};
    for (const QString &field :
        {second.value().state, second.value().codeVerifier, second.value().codeChallenge})
        EXPECT_FALSE(firstFields.contains(field));
}

TEST(QuilloAuthenticationProofTest, RandomTokenEncodesTheRequestedBytes)
{
    for (const int bytes : {1, 2, 3, 32, 64}) {
        SCOPED_TRACE(bytes);
        const auto token = randomBase64URLToken(bytes);
        ASSERT_TRUE(token.hasValue());
        // Rounds bytes * 4 / 3 up, the unpadded length: 1 byte gives 2 characters, 3 give 4, 32
        // give 43 and 64 give 86.
        EXPECT_EQ(token.value().size(), (bytes * 4 + 2) / 3);
        EXPECT_EQ(
            QByteArray::fromBase64(token.value().toLatin1(), QByteArray::Base64UrlEncoding).size(),
            bytes);
    }
}

// StrictMode keeps QUrl from repairing a malformed address, which the invalid URL case below
// depends on.
QuilloAuthenticationTransaction transactionWith(const QString &authorizeURL)
{
    return {u"abc123def456ghi"_s, QUrl(authorizeURL, QUrl::StrictMode),
        QDateTime::currentDateTimeUtc()};
}

TEST(QuilloAuthenticationProofTest, BrowserURLAppendsTheMethodAfterTheTransaction)
{
    struct Case
    {
        QuilloAuthenticationMethod method;
        const char16_t *expected;
    };
    const Case cases[] = {
        {QuilloAuthenticationMethod::google,
            u"https://quillo.example/fr/app/auth?transaction=abc123def456ghi&method=google"},
        {QuilloAuthenticationMethod::apple,
            u"https://quillo.example/fr/app/auth?transaction=abc123def456ghi&method=apple"},
        {QuilloAuthenticationMethod::email,
            u"https://quillo.example/fr/app/auth?transaction=abc123def456ghi&method=email"},
    };
    // One transaction serves all methods, so a method left behind by an earlier call would show in
    // the next URL.
    const auto transaction
        = transactionWith(u"https://quillo.example/fr/app/auth?transaction=abc123def456ghi"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.method).toStdString());
        const auto url = browserURL(transaction, c.method);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf16(c.expected));
    }
}

TEST(QuilloAuthenticationProofTest, NoBrowserURLWhenAMethodIsAlreadyNamedOrTheURLIsInvalid)
{
    EXPECT_FALSE(browserURL(
        transactionWith(
            u"https://quillo.example/app/auth?transaction=abc123def456ghi&method=google"_s),
        QuilloAuthenticationMethod::apple));
    // The raw space makes the URL invalid under strict parsing, so there is nothing to append a
    // method to.
    EXPECT_FALSE(browserURL(
        transactionWith(u"https://quillo.example/app auth"_s), QuilloAuthenticationMethod::apple));
}

TEST(QuilloAuthenticationProofTest, PresenterOpensTheURLOnTheDesktopAndReportsItsAnswer)
{
    FakeURLOpener desktop;
    BrowserAuthenticationPresenter presenter(desktop);
    const QUrl url(u"https://quillo.example/app/auth?transaction=abc123def456ghi&method=email"_s);

    EXPECT_TRUE(presenter.open(url));
    desktop.accepts = false;
    EXPECT_FALSE(presenter.open(url));
    // The refused URL is recorded too: the presenter must still have asked the desktop, not failed
    // beforehand.
    EXPECT_EQ(desktop.openedURLs, (QList<QUrl> {url, url}));
}

} // namespace
