#include "Platform/LaunchRequest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

const QString callback = u"quillo://auth/callback?code=abc&state=xyz"_s;

TEST(LaunchRequest, TakesTheURLsAfterTheSeparatorOnly)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        QStringList urls;
    };
    const Case cases[] = {
        {"plain start", {u"quillo"_s}, {}},
        {"separator without URL", {u"quillo"_s, u"--"_s}, {}},
        {"desktop entry form", {u"quillo"_s, u"--"_s, callback}, {callback}},
        {"before the separator", {u"quillo"_s, callback, u"--"_s}, {}},
        {"several, in order", {u"quillo"_s, u"--"_s, callback, u"https://example.org/a"_s},
            {callback, u"https://example.org/a"_s}},
        {"kept as given", {u"quillo"_s, u"--"_s, u"QUILLO://AUTH/callback?a=%62"_s},
            {u"QUILLO://AUTH/callback?a=%62"_s}},
        {"not a URL", {u"quillo"_s, u"--"_s, u"no scheme"_s, u"http://exa mple"_s}, {}},
    };
    for (const Case &c : cases) {
        const LaunchRequest request = LaunchRequest::fromArguments(c.arguments);
        EXPECT_EQ(request.urls, c.urls) << c.name;
        EXPECT_EQ(request.isReopen(), c.urls.isEmpty()) << c.name;
    }
}

TEST(LaunchRequest, ItsEncodedFormReadsBackAndNothingElseDoes)
{
    const LaunchRequest request {{callback, u"quillo://x?a=%20b"_s, u"QUILLO://AUTH/x"_s}};
    EXPECT_EQ(LaunchRequest::decoded(request.encoded()), request);
    EXPECT_EQ(LaunchRequest::decoded(LaunchRequest {}.encoded()), LaunchRequest {});

    for (const QByteArray bytes : {"", "[]", R"({"urls":"quillo://x"})", R"({"urls":[1]})",
             R"({"urls":["no scheme"]})", R"({"urls":[],"more":1})", R"({"urls":[]} x)"})
        EXPECT_EQ(LaunchRequest::decoded(bytes), std::nullopt) << bytes.constData();
}

} // namespace
