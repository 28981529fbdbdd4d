/*
 * Holds the translated string tables of the source tree to the English one. The comparison returns
 * its findings as lines of text, so it is first tried on small made-up tables, where the exact
 * lines are known, and then run over the real ones, where each line becomes a failure. Two more
 * tests look at the wording and at the set of tables. The last one asks L10n for the identifier of
 * each interface language and therefore needs the localization fixture.
 */
#include "Fakes/LocalizationFixture.h"
#include "Fakes/SourceStringTables.h"
#include "Localization/InterfaceLanguage.h"
#include "Localization/L10n.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Entries = QList<StringsTable::Entry>;

// The printf-style placeholders of a text ("%@", "%1$@", "%d", "%%" …), sorted.
QStringList placeholders(const QString &text)
{
    QStringList found;
    for (auto match = stringTablePlaceholder().globalMatch(text); match.hasNext();)
        found.append(match.next().captured());
    // Sorting lets a translation put positional placeholders in another order. Repeats stay in the
    // list, so using one twice where English has it once is a difference.
    found.sort();
    return found;
}

// What is wrong with a translated table against the English one, one "key: problem" line each.
QStringList problemsOf(const Entries &english, const Entries &translated)
{
    QHash<QString, QString> texts;
    for (const auto &[key, text] : translated)
        texts.insert(key, text);
    QStringList problems;
    for (const auto &[key, englishText] : english) {
        const auto text = texts.constFind(key);
        if (text == texts.cend()) {
            problems.append(key + u": missing"_s);
            continue;
        }
        // A text equal to its key counts as untranslated, just as L10n passes over such a text and
        // goes on to English.
        if (text->trimmed().isEmpty() || *text == key)
            problems.append(key + u": no text of its own"_s);
        // Independent of the check before: a blank text for an English one with a placeholder
        // gives two lines.
        if (placeholders(*text) != placeholders(englishText))
            problems.append(key + u": placeholders ("_s + placeholders(*text).join(u' ')
                + u"), English has ("_s + placeholders(englishText).join(u' ') + u')');
        // What has been compared is taken out, so the keys left after the loop are those English
        // lacks. The iterator is not used after this.
        texts.remove(key);
    }
    QStringList extra = texts.keys();
    // A hash has no fixed order, and the tests compare the lines in order.
    extra.sort();
    for (const QString &key : extra)
        problems.append(key + u": not in the English table"_s);
    return problems;
}

TEST(TranslatedStringTablesTest, TheComparisonFindsEachKindOfFault)
{
    const Entries english {{u"a.count"_s, u"%@ terms"_s}, {u"a.pair"_s, u"%1$@ of %2$@"_s},
        {u"a.title"_s, u"Title"_s}};
    struct Case
    {
        const char *name;
        Entries translated;
        QStringList problems;
    };
    // In the first row %2$@ and %1$@ sort to the same list as in English. In the second the
    // missing key comes before the surplus one, because surplus keys are added last. In the third
    // a lost placeholder shows as an empty pair of parentheses.
    const Case cases[] = {
        {"complete, positional placeholders reordered",
            {{u"a.count"_s, u"Termes : %@"_s}, {u"a.pair"_s, u"%2$@ の %1$@"_s},
                {u"a.title"_s, u"Titre"_s}},
            {}},
        {"a key missing and one too many",
            {{u"a.count"_s, u"%@"_s}, {u"a.pair"_s, u"%1$@ %2$@"_s}, {u"b.title"_s, u"x"_s}},
            {u"a.title: missing"_s, u"b.title: not in the English table"_s}},
        {"a placeholder lost, one changed",
            {{u"a.count"_s, u"Begriffe"_s}, {u"a.pair"_s, u"%1$@ von %d"_s},
                {u"a.title"_s, u"Titel"_s}},
            {u"a.count: placeholders (), English has (%@)"_s,
                u"a.pair: placeholders (%1$@ %d), English has (%1$@ %2$@)"_s}},
        {"a blank text",
            {{u"a.count"_s, u"%@"_s}, {u"a.pair"_s, u"%1$@%2$@"_s}, {u"a.title"_s, u" "_s}},
            {u"a.title: no text of its own"_s}},
        {"the key as its text",
            {{u"a.count"_s, u"%@"_s}, {u"a.pair"_s, u"%1$@%2$@"_s}, {u"a.title"_s, u"a.title"_s}},
            {u"a.title: no text of its own"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(problemsOf(english, c.translated), c.problems) << c.name;
}

TEST(TranslatedStringTablesTest, EveryTranslationHasTheEnglishKeysAndPlaceholders)
{
    const auto english = sourceStringTable(u"en"_s);
    // Against an empty English table each translated key would be reported as one too many.
    ASSERT_TRUE(english && !english->isEmpty());
    for (const QString &language : sourceStringTableIdentifiers()) {
        if (language == u"en"_s)
            continue;
        const auto translated = sourceStringTable(language);
        if (!translated) {
            // Does not end the test, so the remaining languages are still compared.
            ADD_FAILURE() << language.toStdString() << ": not a valid strings table";
            continue;
        }
        for (const QString &problem : problemsOf(*english, *translated))
            ADD_FAILURE() << language.toStdString() << ": " << problem.toStdString();
    }
}

TEST(TranslatedStringTablesTest, NoTextSpeaksOfAMacKeyboardOrDesktop)
{
    // The keys and places of a Mac: its Fn, Command and Option keys and their symbols, in every
    // table; in the English one also the Mac's own words.
    const QRegularExpression macKeys(u"\\bFn\\b|[⌘⌥⌃]|\\bCmd\\b"_s);
    // For English only, because words such as Option are ordinary words in other languages. Case
    // counts, so "command" in lower case passes, and "System" alone does too.
    const QRegularExpression macWords(u"\\b(Mac|macOS|Command|Option|Globe|Finder|Dock|menu bar|"
                                      u"System (Settings|Preferences))\\b"_s);
    for (const QString &language : sourceStringTableIdentifiers()) {
        // A table that does not parse counts as empty here; the test above reports it.
        for (const auto &[key, text] : sourceStringTable(language).value_or(Entries())) {
            if (text.contains(macKeys) || (language == u"en"_s && text.contains(macWords)))
                ADD_FAILURE() << language.toStdString() << ": " << key.toStdString() << " = "
                              << text.toStdString();
        }
    }
}

// Has a name of its own because googletest does not let TEST and TEST_F share a test suite.
class TranslatedStringTablesLanguageTest : public LocalizationFixture
{ };

TEST_F(TranslatedStringTablesLanguageTest, ThereIsATableForEachInterfaceLanguage)
{
    QSet<QString> expected;
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        if (language == InterfaceLanguage::system || language == InterfaceLanguage::english)
            continue;
        L10n::setInterfaceLanguage(language);
        // The identifier names the folder, which the language code need not do: simplified Chinese
        // has the code zh and the table zh-Hans.
        expected.insert(L10n::localeIdentifier());
    }
    QStringList tables = sourceStringTableIdentifiers();
    // English was left out of the expected set, so it has to go from this side too.
    tables.removeAll(u"en"_s);
    const QSet<QString> present(tables.begin(), tables.end());

    QStringList missing = (expected - present).values();
    QStringList unexpected = (present - expected).values();
    missing.sort();
    unexpected.sort();
    EXPECT_TRUE(missing.isEmpty()) << "no table for " << missing.join(u", "_s).toStdString();
    EXPECT_TRUE(unexpected.isEmpty())
        << "tables of no interface language: " << unexpected.join(u", "_s).toStdString();
}

} // namespace
