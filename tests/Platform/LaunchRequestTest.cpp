/*
 * Checks how command line arguments become a launch request and how such a request is turned into
 * bytes and back. Parsing yields either a request with its URLs or an error whose message quotes
 * the offending argument. Decoding yields the request or nothing, and it is strict enough to
 * refuse additional members and trailing text.
 */
#include "Platform/LaunchRequest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

const QString callback = u"quillo://auth/callback?code=abc&state=xyz"_s;

TEST(LaunchRequest, TakesTheURLsAfterTheSeparatorOrOneQuilloLinkAlone)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        QStringList urls;
    };
    // The first argument is the program's own name. URLs keep their spelling, so capitals, "%62"
    // and even a raw space come out as they went in.
    const Case cases[] = {
        {"plain start", {u"quillo"_s}, {}},
        {"separator without URL", {u"quillo"_s, u"--"_s}, {}},
        {"desktop entry form", {u"quillo"_s, u"--"_s, callback}, {callback}},
        {"a quillo: link alone, as typed", {u"quillo"_s, callback}, {callback}},
        {"a link alone in capitals", {u"quillo"_s, u"QUILLO://AUTH/x"_s}, {u"QUILLO://AUTH/x"_s}},
        {"several, in order", {u"quillo"_s, u"--"_s, callback, u"https://example.org/a"_s},
            {callback, u"https://example.org/a"_s}},
        {"kept as given", {u"quillo"_s, u"--"_s, u"QUILLO://AUTH/callback?a=%62"_s},
            {u"QUILLO://AUTH/callback?a=%62"_s}},
        {"a space, as xdg-open hands it over", {u"quillo"_s, u"--"_s, u"quillo://x?s=$HOME x"_s},
            {u"quillo://x?s=$HOME x"_s}},
    };
    for (const Case &c : cases) {
        const auto result = LaunchRequest::fromArguments(c.arguments);
        const auto *request = std::get_if<LaunchRequest>(&result);
        // The message is evaluated only when the assertion fails. That is also the only time the
        // result holds an error for std::get to fetch.
        ASSERT_TRUE(request) << c.name << ": "
                             << std::get<LaunchRequest::ArgumentError>(result).message.toStdString();
        EXPECT_EQ(request->urls, c.urls) << c.name;
        // A request without URLs is a reopen, which covers both the plain start and a separator
        // with nothing behind it.
        EXPECT_EQ(request->isReopen(), c.urls.isEmpty()) << c.name;
    }
}

TEST(LaunchRequest, AnyOtherArgumentIsAnErrorThatNamesIt)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        QString named;
    };
    // One bad argument spoils the whole call: in the sixth case the good callback is not accepted
    // either, and the message names "no scheme".
    const Case cases[] = {
        {"a link before the separator", {u"quillo"_s, callback, u"--"_s}, callback},
        {"two links alone", {u"quillo"_s, callback, callback}, callback},
        {"another scheme alone", {u"quillo"_s, u"https://example.org/a"_s},
            u"https://example.org/a"_s},
        {"a word", {u"quillo"_s, u"signin"_s}, u"signin"_s},
        {"an option of nobody's", {u"quillo"_s, u"--verbose"_s}, u"--verbose"_s},
        {"no scheme after the separator", {u"quillo"_s, u"--"_s, callback, u"no scheme"_s},
            u"no scheme"_s},
        {"not a URL after the separator", {u"quillo"_s, u"--"_s, u"http://exa mple"_s},
            u"http://exa mple"_s},
    };
    for (const Case &c : cases) {
        const auto result = LaunchRequest::fromArguments(c.arguments);
        const auto *error = std::get_if<LaunchRequest::ArgumentError>(&result);
        ASSERT_TRUE(error) << c.name;
        // The quotation marks are part of the search, so the message must quote the entire
        // argument and not merely contain its text.
        EXPECT_TRUE(error->message.contains(u'"' + c.named + u'"'))
            << c.name << ": " << error->message.toStdString();
    }
}

TEST(LaunchRequest, ItsEncodedFormReadsBackAndNothingElseDoes)
{
    const LaunchRequest request {{callback, u"quillo://x?a=%20b"_s, u"QUILLO://AUTH/x"_s}};
    EXPECT_EQ(LaunchRequest::decoded(request.encoded()), request);
    // An empty request survives the round trip as an empty request, whereas empty bytes, the first
    // case below, decode to nothing.
    EXPECT_EQ(LaunchRequest::decoded(LaunchRequest {}.encoded()), LaunchRequest {});

    for (const QByteArray bytes : {"", "[]", R"({"urls":"quillo://x"})", R"({"urls":[1]})",
             R"({"urls":["no scheme"]})", R"({"urls":[],"more":1})", R"({"urls":[]} x)"})
        EXPECT_EQ(LaunchRequest::decoded(bytes), std::nullopt) << bytes.constData();
}

} // namespace
