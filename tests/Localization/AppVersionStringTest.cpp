/*
 * Checks that the version text is the short version followed by the build in parentheses, with
 * "Unknown" standing in separately for each value that can't be used.
 */
#include "Localization/AppVersionString.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(AppVersionStringTest, ShortVersionAndBuildWithFallbacks)
{
    const QString unknown = u"Unknown"_s;
    // A build stored as the number 57 is not converted to text, and an array in place of an object
    // leaves both values unknown.
    const struct
    {
        nlohmann::json info;
        QString expected;
    } cases[] = {
        {{{"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", "57"}}, u"1.4.2 (57)"_s},
        {{{"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", 57}},
            u"1.4.2 ("_s + unknown + u")"_s},
        {nlohmann::json::object(), unknown + u" ("_s + unknown + u")"_s},
        {nlohmann::json::array(), unknown + u" ("_s + unknown + u")"_s},
    };
    for (const auto &example : cases)
        EXPECT_EQ(appVersionString(example.info), example.expected) << example.info.dump();
}

} // namespace
