/*
 * Table-driven checks of three functions that take a callback URL as text: whether it is a
 * callback at all, which state it carries, and which code it yields for a given pending state.
 * Each test walks a list of URLs with expected results, most built by one helper from a bare
 * query. The checks build on one another: a URL that fails the first yields neither state nor
 * code, and a code also needs the state to match.
 */
#include "Backend/AuthenticationCallbackURL.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QString pending = u"pending-state_0123456789abcdefghijklmnopqrstu"_s;
// The shortest code accepted; the cases below put the range at 43 to 128 characters.
const QString code43 = QString(43, u'c');

// The query goes in as written, so each case does its own percent-encoding.
QString callback(const QString &query)
{
    return u"quillo://auth/callback?"_s + query;
}

TEST(AuthenticationCallbackURLTest, OnlyTheExactSchemeHostAndPathWithoutFragmentIsACallback)
{
    struct Case
    {
        QString url;
        bool isCallback;
    };
    // QUrl lowercases a scheme and host, so the upper-case rows hold only if the original spelling
    // is compared. An empty fragment, a bare "#", still disqualifies, and so does a malformed
    // escape.
    const Case cases[] = {
        {callback(u"code="_s + code43 + u"&state="_s + pending), true},
        {u"quillo://auth/callback"_s, true},
        {u"quillo://auth/callback?"_s, true},
        {u"quillo://auth/callback?state=&code"_s, true},
        {u"QUILLO://auth/callback?state=x"_s, false},
        {u"Quillo://auth/callback"_s, false},
        {u"quillo://Auth/callback"_s, false},
        {u"quillo://AUTH/callback"_s, false},
        {u"quillo://auth/callback/"_s, false},
        {u"quillo://auth/Callback"_s, false},
        {u"quillo://auth/callback#"_s, false},
        {u"quillo://auth/callback?state=x#done"_s, false},
        {u"quillo://auth"_s, false},
        {u"quillo:/auth/callback"_s, false},
        {u"quillo:auth/callback"_s, false},
        {u"https://auth/callback"_s, false},
        {u"quillo://other/callback"_s, false},
        {u"/callback"_s, false},
        {u"quillo://auth/callback?code=%zz"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(isAuthenticationCallbackURL(c.url), c.isCallback);
    }
}

TEST(AuthenticationCallbackURLTest, StateIsTheOneValuedStateItem)
{
    struct Case
    {
        QString url;
        std::optional<QString> state;
    };
    // An item without "=" is skipped, while "state=" counts as a value, the empty string. Hence
    // "state&state=abc" gives abc, but "state=abc&state=" has two values and gives none.
    const Case cases[] = {
        {callback(u"state=abc"_s), u"abc"_s},
        {callback(u"state=a%2Bb%20c"_s), u"a+b c"_s},
        {callback(u"state&state=abc"_s), u"abc"_s},
        {callback(u"state=abc&State=other&states=x"_s), u"abc"_s},
        {callback(u"state="_s), u""_s},
        {callback(u"state"_s), std::nullopt},
        {callback(u"code=abc"_s), std::nullopt},
        {callback(u"state=abc&state=abc"_s), std::nullopt},
        {callback(u"state=abc&state="_s), std::nullopt},
        {u"quillo://auth/callback"_s, std::nullopt},
        {u"quillo://auth/callback/?state=abc"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(authenticationCallbackState(c.url), c.state);
    }
}

TEST(AuthenticationCallbackURLTest, CodeNeedsOneSizedCodeAndExactlyThePendingState)
{
    // Starts with "&" so that it can follow a code, or be appended twice to make a duplicate.
    const QString state = u"&state="_s + pending;
    struct Case
    {
        QString url;
        std::optional<QString> code;
    };
    // The row of 42 decomposed letters tells the counting apart: its 84 UTF-16 units would fit the
    // range, its 42 clusters do not.
    const Case cases[] = {
        {callback(u"code="_s + code43 + state), code43},
        {callback(u"code="_s + QString(128, u'x') + state), QString(128, u'x')},
        {callback(u"state="_s + pending + u"&extra=1&code="_s + code43), code43},
        {callback(u"code&code="_s + code43 + u"&state"_s + state), code43},
        // Grapheme clusters, not UTF-16 units: 43 decomposed "é" are 86 units.
        {callback(u"code="_s + u"e%CC%81"_s.repeated(43) + state), u"e\u0301"_s.repeated(43)},
        {callback(u"code="_s + u"e%CC%81"_s.repeated(42) + state), std::nullopt},
        {callback(u"code="_s + QString(42, u'c') + state), std::nullopt},
        {callback(u"code="_s + QString(129, u'c') + state), std::nullopt},
        {callback(u"code="_s + code43 + u"&code="_s + code43 + state), std::nullopt},
        {callback(u"code=&code="_s + code43 + state), std::nullopt},
        {callback(u"code"_s + state), std::nullopt},
        {callback(u"code="_s + code43), std::nullopt},
        {callback(u"code="_s + code43 + u"&state=other"_s), std::nullopt},
        {callback(u"code="_s + code43 + state + state), std::nullopt},
        {callback(u"code="_s + code43 + state + u"&state="_s), std::nullopt},
        {callback(u"code="_s + code43 + state) + u"#"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(authenticationCallbackCode(c.url, pending), c.code);
    }
}

} // namespace
