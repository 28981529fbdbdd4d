/*
 * Checks the search over the interface languages by running each query through
 * filteredInterfaceLanguages() and handing the result to that query's own check. A query of spaces
 * alone gives all 61 entries.
 */
#include "Settings/SettingsWindow/InterfaceLanguageFilter.h"

#include "Fakes/LocalizationFixture.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using InterfaceLanguageFilterTest = LocalizationFixture;

TEST_F(InterfaceLanguageFilterTest, FindsNamesAndCodesIgnoringCaseAndAccentsInDeclarationOrder)
{
    const qsizetype all = qsizetype(RawValues<InterfaceLanguage>::table.size());
    EXPECT_EQ(all, 61);
    struct Case
    {
        QString query;
        std::function<void(const QList<InterfaceLanguage> &)> check;
    };
    const Case cases[] = {
        {u"   "_s, [&](const auto &found) { EXPECT_EQ(found.size(), all); }},
        {u"FRANCAIS"_s,
            [](const auto &found) { EXPECT_EQ(found, QList {InterfaceLanguage::french}); }},
        {u"español"_s,
            [](const auto &found) { EXPECT_EQ(found, QList {InterfaceLanguage::spanish}); }},
        {u"espanol"_s,
            [](const auto &found) { EXPECT_EQ(found, QList {InterfaceLanguage::spanish}); }},
        {u"system"_s,
            [](const auto &found) { EXPECT_TRUE(found.contains(InterfaceLanguage::system)); }},
        {u"de"_s,
            [](const auto &found) {
                EXPECT_TRUE(found.contains(InterfaceLanguage::german));
                EXPECT_TRUE(std::ranges::is_sorted(found));
                EXPECT_GT(found.size(), 1);
            }},
        {u"no such language"_s, [](const auto &found) { EXPECT_TRUE(found.isEmpty()); }},
    };
    // `all` is captured by reference, so the checks must run while this test's locals exist.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        c.check(filteredInterfaceLanguages(c.query));
    }
}

} // namespace
