/*
 * Takes an AppModel through its browser sign-in against a fake account client, browser and
 * keychain. A sign-in first requests a transaction, opens the returned URL with the method added,
 * and then waits; the callback link brings a code and the state of the request, which are
 * exchanged for an account session whose token is saved. The tests hold each reply back until they
 * resolve it, so they can look at the model between two steps. A callback counts only when its
 * state is that of the newest request, which is why callbacks are built from the client's last
 * one.
 */
#include "App/AppModel.h"

#include "Fakes/AppModelFixture.h"
#include "Localization/L10n.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The same id stands in the authorize URL below, and the exchange has to send it back.
const QString transactionID = u"abcdefghij12345"_s;
// 64 characters, a length that is accepted; 42 and 129 are refused in a test below.
const QString code = QString(64, u'k');

// Expires ten minutes ahead, so it stays valid for the whole test.
QuilloAuthenticationTransaction transaction(
    const QString &authorizeURL = u"https://quillo.test/app/auth?transaction=abcdefghij12345"_s)
{
    return {transactionID, QUrl(authorizeURL), QDateTime::currentDateTimeUtc().addSecs(600)};
}

QuilloAccountSession ada()
{
    return {.token = u"session-token"_s,
        .userID = u"user12345678901"_s,
        .email = u"ada@example.com"_s,
        .verified = true,
        .name = u"Ada Lovelace"_s,
        .initials = u"AL"_s};
}

// `query` comes without its question mark and is put in as it is, so tests can pass malformed
// queries.
QString callback(const QString &query)
{
    return u"quillo://auth/callback?"_s + query;
}

} // namespace

namespace Quillo {

class AppModelSignInTest : public AppModelFixture
{
protected:
    // start returns before the launch restore is over; the history store receiving a session is
    // the sign to wait for.
    std::unique_ptr<AppModel> startSignedOut()
    {
        auto model = makeModel();
        model->start();
        EXPECT_TRUE(processEventsUntil([this] { return !historyStore->sessions.empty(); }));
        return model;
    }

    // Signs in with `method` up to the browser showing the website; the model then waits for
    // the callback.
    void openBrowser(
        AppModel &model, QuilloAuthenticationMethod method = QuilloAuthenticationMethod::google)
    {
        // Counted first, because a test may have opened URLs before: the wait below is for one
        // more, not for any.
        const auto opened = browser.openedURLs.size();
        model.signIn(method);
        // The reply can be resolved once the model is waiting for it, so the request has to come
        // first.
        ASSERT_TRUE(
            processEventsUntil([this] { return accountClient->transactionReply.isWaiting(); }));
        accountClient->transactionReply.resolve(transaction());
        // The fake lists the URL even when it refuses to open it, so this helper also works while
        // browser.accepts is false.
        ASSERT_TRUE(processEventsUntil([&] { return browser.openedURLs.size() > opened; }));
    }

    // The state the model sent with its newest request. It needs at least one request, so call it
    // after a sign-in has asked for its transaction.
    QString pendingState() const { return accountClient->transactionRequests.back().state; }
    QString validCallback() const
    {
        return callback(u"code="_s + code + u"&state="_s + pendingState());
    }

    // Expects a failed sign-in to leave nothing behind: no pending flag, no method, no token, and
    // an account that can be changed again, so the user can retry.
    void expectSignedOutWithMessage(const AppModel &model, const QString &message)
    {
        EXPECT_EQ(model.accountSession().status(), QuilloAccountStatus::signedOut);
        EXPECT_FALSE(model.accountSession().authenticationPending());
        EXPECT_FALSE(model.accountSession().authenticationMethod());
        EXPECT_EQ(model.settingsMessage().text, message);
        EXPECT_FALSE(model.settingsMessage().isSuccess);
        EXPECT_TRUE(model.accountSession().canChange());
        EXPECT_FALSE(keychain->token);
    }
};

} // namespace Quillo

namespace {

TEST_F(AppModelSignInTest, BrowserSignInOpensTheWebsiteAndCompletesWithTheMatchingCallback)
{
    const auto model = startSignedOut();
    model->signIn(QuilloAuthenticationMethod::apple);
    // The model is busy as soon as signIn returns, before the client has answered.
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::submitting);
    EXPECT_EQ(model->accountSession().authenticationMethod(), QuilloAuthenticationMethod::apple);
    EXPECT_FALSE(model->accountSession().canChange());

    ASSERT_TRUE(processEventsUntil([this] { return accountClient->transactionReply.isWaiting(); }));
    const auto request = accountClient->transactionRequests.back();
    EXPECT_EQ(request.languageCode, u"en"_s);
    // A SHA-256 digest is 256 bits; in unpadded base64url, at 6 bits a character, that makes 43
    // characters.
    EXPECT_EQ(request.codeChallenge.size(), 43);
    accountClient->transactionReply.resolve(transaction());
    ASSERT_TRUE(processEventsUntil([this] { return !browser.openedURLs.empty(); }));

    // The method is added to the query the server returned, whose transaction parameter stays in
    // front.
    EXPECT_EQ(browser.openedURLs.back(),
        QUrl(u"https://quillo.test/app/auth?transaction=abcdefghij12345&method=apple"_s));
    // While the user is in the browser the account is signed out again and no longer busy; the
    // pending flag alone tells of the sign-in.
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedOut);
    EXPECT_TRUE(model->accountSession().authenticationPending());
    EXPECT_FALSE(model->accountSession().authenticationMethod());
    EXPECT_FALSE(model->settingsMessage().text);

    // Another sign-in's link leaves ours waiting.
    EXPECT_TRUE(model->handleAuthenticationCallback(
        callback(u"code="_s + code + u"&state=someone-else"_s)));
    EXPECT_TRUE(model->accountSession().authenticationPending());
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedOut);

    // A valueless "state" beside ours is no second state.
    EXPECT_TRUE(model->handleAuthenticationCallback(validCallback() + u"&state"_s));
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::submitting);
    EXPECT_FALSE(model->accountSession().authenticationMethod());
    ASSERT_TRUE(processEventsUntil([this] { return accountClient->exchangeReply.isWaiting(); }));
    const auto exchange = accountClient->exchanges.back();
    EXPECT_EQ(exchange.transactionID, transactionID);
    EXPECT_EQ(exchange.code, code);
    EXPECT_EQ(exchange.state, request.state);
    // The verifier sent now must yield the challenge sent with the first request, which ties the
    // exchange to the program that began the sign-in.
    EXPECT_EQ(authenticationCodeChallenge(exchange.codeVerifier), request.codeChallenge);

    // A second callback during the exchange changes nothing.
    EXPECT_TRUE(model->handleAuthenticationCallback(validCallback()));
    accountClient->exchangeReply.resolve(ada());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::signedIn; }));

    // Two valid callbacks came, but the second arrived while the first was being exchanged and
    // started nothing.
    EXPECT_EQ(accountClient->exchanges.size(), 1u);
    EXPECT_TRUE(keychain->token == u"session-token"_s);
    EXPECT_EQ(model->accountSession().name(), u"Ada Lovelace"_s);
    EXPECT_EQ(model->accountSession().email(), u"ada@example.com"_s);
    EXPECT_EQ(model->accountSession().initials(), u"AL"_s);
    // The history store works for the same account from here on.
    EXPECT_TRUE(historyStore->currentSession() == ada());
    EXPECT_FALSE(model->accountSession().authenticationPending());
    EXPECT_EQ(model->settingsMessage().text, L10n::string(u"account.message.signed_in"));
    EXPECT_TRUE(model->settingsMessage().isSuccess);
    EXPECT_TRUE(model->accountSession().canChange());
}

TEST_F(AppModelSignInTest, CallbacksThatFindNoSignInToCompleteChangeNothing)
{
    struct Case
    {
        const char *label;
        bool pending;
        bool terminating;
        // Empty stands for the valid callback, which cannot be written into the table: its state
        // exists only once the sign-in has begun.
        QString url;
        // What the handler returns: whether the link has the form of a callback, not whether it
        // was used.
        bool isCallback;
    };
    const Case cases[] {
        {"no sign-in pending", false, false, callback(u"code="_s + code + u"&state=x"_s), true},
        {"after termination began", true, true, {}, true},
        {"not the callback form", true, false, u"quillo://auth/callback/?state=x"_s, false},
        {"another program's link", true, false, u"https://example.com/"_s, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // Lets work left over from the round before run out before a new model starts.
        settle();
        const auto model = startSignedOut();
        if (testCase.pending)
            openBrowser(*model);
        const QString url = testCase.url.isEmpty() ? validCallback() : testCase.url;
        if (testCase.terminating)
            model->prepareForTermination();
        // Read after termination, which may itself end the pending sign-in; the comparison is
        // about the callback alone.
        const auto pendingBefore = model->accountSession().authenticationPending();

        EXPECT_EQ(model->handleAuthenticationCallback(url), testCase.isCallback);
        // Gives an exchange started by mistake the time to reach the client before the check.
        settle();
        EXPECT_TRUE(accountClient->exchanges.empty());
        EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedOut);
        EXPECT_EQ(model->accountSession().authenticationPending(), pendingBefore);
    }
}

TEST_F(AppModelSignInTest, CallbackWithAMissingDuplicateOrBadlySizedCodeDropsTheSignIn)
{
    // Each query without the pending state, which follows it.
    const QString queries[] = {
        u""_s,
        u"code&"_s,
        u"code="_s + code + u"&code="_s + code + u"&"_s,
        u"code="_s + QString(42, u'c') + u"&"_s,
        u"code="_s + QString(129, u'c') + u"&"_s,
    };
    // In order: no code at all, a code without a value, the same code twice, and codes of 42 and
    // 129 characters. Two equal codes are refused as well, so a repeated parameter is not merged.
    for (const QString &query : queries) {
        SCOPED_TRACE(query.toStdString());
        settle();
        accountClient->exchanges.clear();
        const auto model = startSignedOut();
        openBrowser(*model);
        // The state is the right one, so the link is taken as the answer to this sign-in and its
        // code alone decides. A link with a foreign state would leave the sign-in waiting instead.
        const QString url = callback(query + u"state="_s + pendingState());

        EXPECT_TRUE(model->handleAuthenticationCallback(url));
        expectSignedOutWithMessage(*model, L10n::string(u"account.error.invalid_response"));
        EXPECT_TRUE(accountClient->exchanges.empty());
        // The sign-in is gone: even a correct callback now does nothing.
        EXPECT_TRUE(model->handleAuthenticationCallback(validCallback()));
        settle();
        EXPECT_TRUE(accountClient->exchanges.empty());
    }
}

TEST_F(AppModelSignInTest, EveryFailedStepSignsOutWithItsMessageAndKeepsNoPendingSignIn)
{
    const KeychainStoreError lockedKeyring = KeychainStoreError::unexpectedStatus(-25308);
    struct Case
    {
        const char *label;
        FakeAccountClient::TransactionResult transaction;
        bool browserOpens;
        // Empty when the sign-in already fails before a callback could come; the loop then sends
        // none.
        std::optional<FakeAccountClient::SessionResult> exchange;
        // The error the keychain gives when the token is saved.
        std::optional<KeychainStoreError> saveFailure;
        QString message;
    };
    // The cases follow the order of the steps, each getting further than the one before. The
    // second is refused because the model has to add the method itself and the URL already has
    // one.
    const Case cases[] {
        {"transaction refused", QuilloAccountError::server, true, std::nullopt, std::nullopt,
            L10n::string(u"account.error.server")},
        {"authorize URL already names a method",
            ::transaction(u"https://quillo.test/app/auth?method=google"_s), true, std::nullopt,
            std::nullopt, L10n::string(u"account.error.invalid_response")},
        {"browser does not open", ::transaction(), false, std::nullopt, std::nullopt,
            L10n::string(u"account.browser.open_failed")},
        {"exchange refused", ::transaction(), true, QuilloAccountError::network, std::nullopt,
            L10n::string(u"account.error.network")},
        {"token not saved", ::transaction(), true, ada(), lockedKeyring,
            localizedDescription(lockedKeyring)},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        settle();
        // Set in every round, so the failure of one case does not carry over into the next.
        browser.accepts = testCase.browserOpens;
        keychain->saveFailure = testCase.saveFailure;
        const auto model = startSignedOut();
        model->signIn(QuilloAuthenticationMethod::email);
        ASSERT_TRUE(
            processEventsUntil([this] { return accountClient->transactionReply.isWaiting(); }));
        accountClient->transactionReply.resolve(testCase.transaction);
        if (testCase.exchange) {
            ASSERT_TRUE(processEventsUntil(
                [&] { return model->accountSession().authenticationPending(); }));
            ASSERT_TRUE(model->handleAuthenticationCallback(validCallback()));
            ASSERT_TRUE(
                processEventsUntil([this] { return accountClient->exchangeReply.isWaiting(); }));
            accountClient->exchangeReply.resolve(*testCase.exchange);
        }
        // Every failing path ends by publishing its message, so this one wait serves all cases.
        ASSERT_TRUE(processEventsUntil([&] { return model->settingsMessage().text.has_value(); }));

        expectSignedOutWithMessage(*model, testCase.message);
        // Matters most for the unsaved token: the exchange had succeeded by then, yet the account
        // must not reach the history store.
        EXPECT_FALSE(historyStore->currentSession());
    }
}

TEST_F(AppModelSignInTest, ANewSignInReplacesThePendingOneWhoseCallbackNoLongerMatches)
{
    const auto model = startSignedOut();
    browser.accepts = false;
    openBrowser(*model);
    // The refused browser left a message, which the next sign-in has to clear.
    ASSERT_TRUE(model->settingsMessage().text);
    browser.accepts = true;
    openBrowser(*model);
    EXPECT_FALSE(model->settingsMessage().text);
    // Built now, because validCallback reads the newest request and would give the second state
    // after the next sign-in.
    const QString firstCallback = validCallback();

    openBrowser(*model, QuilloAuthenticationMethod::email);
    // Request 0 is the one the browser refused, 1 the first pending sign-in and 2 the one that
    // replaced it.
    EXPECT_NE(pendingState(), accountClient->transactionRequests[1].state);
    EXPECT_TRUE(model->handleAuthenticationCallback(firstCallback));
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedOut);
    // The old link is treated like one from a stranger: it neither completes nor drops the new
    // sign-in.
    EXPECT_TRUE(model->accountSession().authenticationPending());

    EXPECT_TRUE(model->handleAuthenticationCallback(validCallback()));
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::submitting);
}

TEST_F(AppModelSignInTest, TerminationDuringASignInStepChangesNothingWhenItResumes)
{
    const auto model = startSignedOut();
    model->signIn(QuilloAuthenticationMethod::google);
    ASSERT_TRUE(processEventsUntil([this] { return accountClient->transactionReply.isWaiting(); }));
    model->prepareForTermination();
    // An error is the telling reply here: handled as usual it would publish a message, so a
    // missing message shows that the resumed step gave up.
    accountClient->transactionReply.resolve(QuilloAccountError::network);
    settle();

    EXPECT_TRUE(browser.openedURLs.empty());
    EXPECT_FALSE(model->settingsMessage().text);
    EXPECT_FALSE(model->accountSession().authenticationPending());
}

} // namespace
