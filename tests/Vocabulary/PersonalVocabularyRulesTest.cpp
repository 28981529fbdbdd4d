/*
 * Pins down the rules for vocabulary terms, from a single text to a whole snapshot.
 * normalizedVocabularyTerm yields the text to show and a lower-case key for finding duplicates.
 * The snapshot check, the lists for dictation and the pre-checks for adding, editing and importing
 * build on the same limits: 60 characters in a term, 200 terms and 4000 characters in total. The
 * tests are tables of cases, many of them set exactly on a limit or one past it. Where an input
 * breaks several rules, the expected error shows which rule is tested first.
 */
#include "Vocabulary/PersonalVocabularyRules.h"

#include "Fakes/OutcomeFailure.h"
#include "Fakes/VocabularyTerms.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Error = PersonalVocabularyError;

// `count` distinct ASCII terms of `length` letters each.
QStringList distinctTerms(int count, int length)
{
    // Number 7 at length 6 gives t007xx. The letter and three digits take 4 characters, so a
    // smaller length would not shorten the term.
    QStringList terms;
    for (int i = 0; i < count; ++i) {
        QString term = QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'));
        term += QString(length - term.size(), u'x');
        terms.append(term);
    }
    return terms;
}

TEST(PersonalVocabularyRulesTest, NormalisationTrimsCollapsesAndRejectsAsTheRulesSay)
{
    struct Case
    {
        const char *name;
        QString raw;
        // Holds the term to show, then its key. The key is lower-cased without full case folding:
        // straße and STRASSE get different keys, and a capital sigma at the end of a word becomes
        // σ, not ς.
        std::optional<NormalizedVocabularyTerm> expected; // none: invalidTerm
    };
    const QString sixty(60, u'a');
    // Compatibility forms are expanded before the length is taken: 30 fi ligatures become 60
    // letters, and the x makes 61. Outer spaces are trimmed before it too, so 62 characters with a
    // space at both ends pass as 60. No-break and ideographic spaces turn into plain ones, but a
    // tab or line feed refuses the term. A combining mark that sits on a space disappears with it,
    // while one at the start of the term stays.
    const Case cases[] = {
        {"spaces collapse", u"  Hello   World  "_s, {{u"Hello World"_s, u"hello world"_s}}},
        {"no-break space", u"Hello\u00A0World"_s, {{u"Hello World"_s, u"hello world"_s}}},
        {"ideographic space", u"Hello\u3000World"_s, {{u"Hello World"_s, u"hello world"_s}}},
        {"tab", u"Hello\tWorld"_s, std::nullopt},
        {"line feed", u"Hello\nWorld"_s, std::nullopt},
        {"zero-width joiner", u"a\u200Db"_s, std::nullopt},
        {"soft hyphen", u"a\u00ADb"_s, std::nullopt},
        {"ligature", u"\uFB01le"_s, {{u"file"_s, u"file"_s}}},
        {"full-width", u"\uFF21\uFF22\uFF23"_s, {{u"ABC"_s, u"abc"_s}}},
        {"60 scalars", sixty, {{sixty, sixty}}},
        {"61 scalars", sixty + u'a', std::nullopt},
        {"62 with two spaces", u' ' + sixty + u' ', {{sixty, sixty}}},
        {"ligature counts expanded", QString(30, u'\uFB01') + u'x', std::nullopt},
        {"three hyphens", u"---"_s, std::nullopt},
        {"slash", u"AC/DC"_s, {{u"AC/DC"_s, u"ac/dc"_s}}},
        {"hash", u"#1"_s, {{u"#1"_s, u"#1"_s}}},
        {"empty", u""_s, std::nullopt},
        {"only spaces", u"   "_s, std::nullopt},
        {"sharp s keeps", u"STRASSE"_s, {{u"STRASSE"_s, u"strasse"_s}}},
        {"sharp s lower", u"straße"_s, {{u"straße"_s, u"straße"_s}}},
        {"sigma never final", u"ΟΔΟΣ"_s, {{u"ΟΔΟΣ"_s, u"οδοσ"_s}}},
        {"decomposed composes", u"Cafe\u0301"_s, {{u"Café"_s, u"café"_s}}},
        {"space with its mark goes whole", u"a \u0301b"_s, {{u"a b"_s, u"a b"_s}}},
        {"leading mark", u"\u0301a"_s, {{u"\u0301a"_s, u"\u0301a"_s}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto normalized = normalizedVocabularyTerm(c.raw);
        if (!c.expected) {
            EXPECT_EQ(failure(normalized), Error::invalidTerm);
            continue;
        }
        ASSERT_TRUE(normalized.hasValue());
        EXPECT_EQ(normalized.value(), *c.expected);
        // Idempotent.
        EXPECT_EQ(normalizedVocabularyTerm(normalized.value().term).value(), *c.expected);
    }
}

TEST(PersonalVocabularyRulesTest, SnapshotIsValidOnlyAsAWhole)
{
    struct Case
    {
        const char *name;
        PersonalVocabularySnapshot snapshot;
        std::optional<Error> expected;
    };
    // Starts from a valid snapshot and applies one change, so a wrong result can be traced to that
    // change.
    const auto with = [](std::function<void(PersonalVocabularySnapshot &)> change) {
        PersonalVocabularySnapshot snapshot = vocabularySnapshot({u"Orbit"_s, u"Berlin"_s});
        change(snapshot);
        return snapshot;
    };
    // 200 terms of 20 letters meet two limits at once: 200 terms and 4000 characters.
    const QStringList fullTerms = distinctTerms(200, 20);
    // Most faults make the response invalid as a whole, but the tab keeps the more exact
    // invalidTerm. An upper-case client id still counts as a UUID, while an upper-case item id is
    // refused. 201 terms of 4 letters come to just 804 characters, so that case fails by the count
    // alone. A decomposed é is accepted as it stands, although normalising would compose it.
    const Case cases[] = {
        {"valid", with([](auto &) {}), std::nullopt},
        {"empty at revision 0", PersonalVocabularySnapshot {}, std::nullopt},
        {"revision -1", with([](auto &s) { s.revision = -1; }), Error::invalidResponse},
        {"limits 200, 60, 4001", with([](auto &s) { s.limits.maxTotalCharacters = 4001; }),
            Error::invalidResponse},
        {"201 items", vocabularySnapshot(distinctTerms(201, 4)), Error::invalidResponse},
        {"200 items of 4000 scalars", vocabularySnapshot(fullTerms), std::nullopt},
        {"4001 scalars", with([&](auto &s) {
             s = vocabularySnapshot(fullTerms);
             // The term grows from 20 to 21 letters, far below 60, so the total of 4001 is the one
             // broken rule.
             s.items[0].term += u'x';
         }),
            Error::invalidResponse},
        {"upper-case id", with([](auto &s) { s.items[0].id = u"ABC123DEF456GHI"_s; }),
            Error::invalidResponse},
        {"14-character id", with([](auto &s) { s.items[0].id = u"abc123def456gh"_s; }),
            Error::invalidResponse},
        {"upper-case client id",
            with([](auto &s) { s.items[0].clientTermID = s.items[0].clientTermID.toUpper(); }),
            std::nullopt},
        {"client id not a UUID", with([](auto &s) { s.items[0].clientTermID = u"orbit"_s; }),
            Error::invalidResponse},
        {"leading space", with([](auto &s) { s.items[0].term = u" Orbit"_s; }),
            Error::invalidResponse},
        {"tab", with([](auto &s) { s.items[0].term = u"Or\tbit"_s; }), Error::invalidTerm},
        {"same key twice", with([](auto &s) { s.items[1].term = u"ORBIT"_s; }),
            Error::invalidResponse},
        {"decomposed is canonically the same",
            with([](auto &s) { s.items[0].term = u"Cafe\u0301"_s; }), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validateVocabularySnapshot(c.snapshot), c.expected);
    }
}

TEST(PersonalVocabularyRulesTest, DictationGetsTheWholeVocabularyOrNone)
{
    const auto items = vocabularyTerms({u"Orbit"_s, u"Quillo"_s});
    // The texts come back in the order of the items, and the context check below must pass them on
    // unchanged.
    EXPECT_EQ(dictationVocabularyTerms(items), (QStringList {u"Orbit"_s, u"Quillo"_s}));
    EXPECT_EQ(validatedContextTerms(dictationVocabularyTerms(items)),
        (QStringList {u"Orbit"_s, u"Quillo"_s}));

    // One bad id empties the whole list, although Orbit alone would be fine.
    auto broken = items;
    broken[1].id = u"not-an-id"_s;
    EXPECT_TRUE(dictationVocabularyTerms(broken).isEmpty());

    struct Case
    {
        const char *name;
        QStringList terms;
        bool kept;
    };
    // The replacement alters just the first term, t000 followed by 16 x, which grows to 21 letters
    // and brings the total to 4001.
    const Case cases[] = {
        {"empty", {}, true},
        {"valid", {u"Orbit"_s, u"AC/DC"_s}, true},
        {"200 of 4000 scalars", distinctTerms(200, 20), true},
        {"201 terms", distinctTerms(201, 4), false},
        {"4001 scalars",
            QStringList(distinctTerms(200, 20)).replaceInStrings(u"t000"_s, u"t000y"_s), false},
        {"not normalised", {u"Orbit "_s}, false},
        {"invalid", {u"---"_s}, false},
        {"duplicate key", {u"Orbit"_s, u"orbit"_s}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused list comes back empty, not shortened to its valid terms.
        EXPECT_EQ(validatedContextTerms(c.terms), c.kept ? c.terms : QStringList());
    }
}

TEST(PersonalVocabularyRulesTest, PreChecksStopAtTheFirstBrokenRule)
{
    const auto full = vocabularyTerms(distinctTerms(200, 4));
    const auto some = vocabularyTerms({u"Berlin"_s, u"Orbit"_s});
    // 100 terms of 40 letters use up all 4000 characters but half of the 200 places, so the total
    // can be tested apart from the count.
    const auto nearlyFullText = vocabularyTerms(distinctTerms(100, 40));

    struct Addition
    {
        const char *name;
        QString raw;
        QList<PersonalVocabularyTerm> items;
        std::optional<Error> expected;
    };
    // Validity comes first, then the count, then duplicates: three hyphens fail as a term even
    // with 200 items, and a repeated t000 fails on the count. In the last case the single y would
    // bring the total to 4001.
    const Addition additions[] = {
        {"valid", u"Quillo"_s, some, std::nullopt},
        {"invalid with 200 items", u"---"_s, full, Error::invalidTerm},
        {"valid with 200 items", u"Quillo"_s, full, Error::termCountLimit},
        {"duplicate with 200 items", u"t000"_s, full, Error::termCountLimit},
        {"duplicate", u"BERLIN"_s, some, Error::duplicateTerm},
        {"sharp s is not a duplicate", u"STRASSE"_s, vocabularyTerms({u"straße"_s}), std::nullopt},
        {"over the total", QString(1, u'y'), nearlyFullText, Error::totalCharacterLimit},
    };
    for (const Addition &c : additions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkVocabularyAddition(c.raw, c.items), c.expected);
    }

    const QString berlinID = some[0].id;
    struct Edit
    {
        const char *name;
        QString id;
        QString raw;
        QList<PersonalVocabularyTerm> items;
        std::optional<Error> expected;
    };
    // An item is not compared with itself, so Berlin may become BERLIN. The term is tested before
    // the id. The old text is taken out of the total first: 4000 - 40 + 1 is 3961 and passes, 4000
    // - 40 + 41 is 4001 and fails.
    const Edit edits[] = {
        {"letter case of itself", berlinID, u"BERLIN"_s, some, std::nullopt},
        {"another item's text", berlinID, u"orbit"_s, some, Error::duplicateTerm},
        {"unknown id", u"zzzzzzzzzzzzzzz"_s, u"Quillo"_s, some, Error::invalidResponse},
        {"invalid first", u"zzzzzzzzzzzzzzz"_s, u"\t"_s, some, Error::invalidTerm},
        {"shortening a full text", nearlyFullText[0].id, u"x"_s, nearlyFullText, std::nullopt},
        {"lengthening a full text", nearlyFullText[0].id, QString(41, u'z'), nearlyFullText,
            Error::totalCharacterLimit},
    };
    for (const Edit &c : edits) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkVocabularyEdit(c.id, c.raw, c.items), c.expected);
    }

    struct Import
    {
        const char *name;
        QStringList terms;
        QList<PersonalVocabularyTerm> items;
        std::optional<Error> expected;
    };
    // An import needs at least one term. 150 items and 51 terms make 201; their lengths are 5 and
    // 4, so t000x and t000 do not collide and the count alone is broken. Duplicates are looked for
    // among the imported terms as well as among the stored ones.
    const Import imports[] = {
        {"valid", {u"Quillo"_s, u"Tromsø"_s}, some, std::nullopt},
        {"no terms", {}, some, Error::termCountLimit},
        {"201 terms", distinctTerms(201, 4), {}, Error::termCountLimit},
        {"150 items and 51 terms", distinctTerms(51, 4), vocabularyTerms(distinctTerms(150, 5)),
            Error::termCountLimit},
        {"same key twice", {u"Quillo"_s, u"quillo"_s}, some, Error::duplicateTerm},
        {"already stored", {u"orbit"_s}, some, Error::duplicateTerm},
        {"invalid", {u"Quillo"_s, u"---"_s}, some, Error::invalidTerm},
        {"over the total", {QString(1, u'y')}, nearlyFullText, Error::totalCharacterLimit},
    };
    for (const Import &c : imports) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkVocabularyImport(c.terms, c.items), c.expected);
    }
}

} // namespace
