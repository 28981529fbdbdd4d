/*
 * Checks which languages a search query finds and how a language's native name is shown beside its
 * localised one, with English as the interface language. The full list, which the first test
 * compares with the raw value table, is the base for the others: they walk through it to work out
 * their expectations, so the order of the table is not repeated here.
 */
#include "TextProcessing/TranslationPage/TranslationLanguageFilter.h"
#include "TextProcessing/TranslationPage/TranslationLanguageNames.h"

#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using enum TranslationTargetLanguage;

namespace {

class TranslationLanguageFilterTest : public LocalizationFixture
{
protected:
    // Localised names depend on the interface language, which has to match the "en" handed to the
    // filter in these tests.
    void SetUp() override { L10n::setInterfaceLanguage(InterfaceLanguage::english); }

    static QList<TranslationTargetLanguage> allLanguages() { return filteredLanguages({}, u"en"); }
};

TEST_F(TranslationLanguageFilterTest, AnEmptyOrBlankQueryListsEveryLanguageInTableOrder)
{
    const QList<TranslationTargetLanguage> all = allLanguages();
    // Asserted before first() is called, which needs a list that is not empty. Adding a language
    // to the table changes this number.
    ASSERT_EQ(all.size(), 60);
    EXPECT_EQ(all.first(), RawValues<TranslationTargetLanguage>::table.front().first);
    EXPECT_EQ(filteredLanguages(u"   \n"_s, u"en"), all);
}

TEST_F(TranslationLanguageFilterTest, MatchesAnyNameOrTheCodeFoldedInTableOrder)
{
    // "francais" and "  FRANÇAIS " must both find French: the query is trimmed, and case and
    // accents are folded. The Arabic query matches a native name. A query without a match gives an
    // empty list, not the full one.
    const struct
    {
        QString query;
        QList<TranslationTargetLanguage> expected;
    } cases[] {
        // German by its code, and every language with "de" in one of its names.
        {u"de"_s,
            [] {
                QList<TranslationTargetLanguage> expected;
                // Walking the full list keeps the table's order, and the break adds a language
                // once even when several of its names match, as with German by its code "de".
                for (const TranslationTargetLanguage language : allLanguages()) {
                    for (const QString &name : {localizedName(language), englishName(language),
                             nativeName(language), rawValue(language)}) {
                        if (name.contains(u"de"_s, Qt::CaseInsensitive)) {
                            expected.append(language);
                            break;
                        }
                    }
                }
                return expected;
            }()},
        {u"francais"_s, {french}},
        {u"  FRANÇAIS "_s, {french}},
        {u"عرب"_s, {arabic}},
        {u"zz-no-such-language"_s, {}},
    };
    for (const auto &[query, expected] : cases)
        EXPECT_EQ(filteredLanguages(query, u"en"), expected) << query.toStdString();
    // Fixed facts beside the computed expectation: German is found, and it is not found alone.
    EXPECT_TRUE(filteredLanguages(u"de"_s, u"en").contains(german));
    EXPECT_GT(filteredLanguages(u"de"_s, u"en").size(), 1);
}

TEST_F(TranslationLanguageFilterTest, TheNativeNameIsIsolatedAndTrailingForRightToLeftScripts)
{
    for (const TranslationTargetLanguage language : allLanguages()) {
        const TranslationLanguageNames names = TranslationLanguageNames::of(language);
        // Written out by hand so that the names are not checked against the code that derives the
        // direction.
        const bool rightToLeft
            = language == arabic || language == hebrew || language == persian || language == urdu;
        EXPECT_EQ(names.nativeTrailing, rightToLeft) << rawValue(language).toStdString();
        // Otherwise the native name is wrapped in U+2068 and U+2069, which isolate its direction
        // so that a right-to-left name cannot reorder the text around it.
        if (localizedName(language) == nativeName(language))
            EXPECT_EQ(names.native, std::nullopt) << "a name equal to the native one shows alone";
        else
            EXPECT_EQ(names.native, u"\u2068"_s + nativeName(language) + u"\u2069"_s);
    }
    // These two make sure that the loop above has met both branches, a language without a separate
    // native name and one with it.
    EXPECT_EQ(TranslationLanguageNames::of(english).native, std::nullopt);
    EXPECT_TRUE(TranslationLanguageNames::of(german).native);
}

} // namespace
