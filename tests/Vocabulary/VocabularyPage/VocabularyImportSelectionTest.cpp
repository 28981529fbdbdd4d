/*
 * Checks which candidates of an import preview can be ticked, counted and confirmed against the
 * current state of the vocabulary store. A selection is built from a preview and keeps the ticks,
 * while evaluate() takes the store's state on each call and derives counts, limits, controls and
 * status line from it. The store can therefore differ from the terms the preview was built with,
 * and several tests rely on that.
 */
#include "Vocabulary/VocabularyPage/VocabularyImportSelection.h"

#include "Fakes/VocabularyTerms.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Status = PersonalVocabularyImportCandidateStatus;
using Line = VocabularyImportStatusLine;

// Gives distinct terms, so numbered(u"s"_s, 3) is s0, s1, s2. Different prefixes keep stored terms
// and candidates from matching each other.
QStringList numbered(const QString &prefix, int count)
{
    QStringList terms;
    for (int index = 0; index < count; ++index)
        terms.append(prefix + QString::number(index));
    return terms;
}

VocabularyImportStoreState storeOf(const QStringList &terms)
{
    VocabularyImportStoreState store;
    store.items = vocabularyTerms(terms);
    // The total has to agree with the items, because the character limit is checked against it.
    // QString::size() counts UTF-16 units.
    for (const QString &term : terms)
        store.totalCharacterCount += term.size();
    return store;
}

// Without stored terms the preview finds nothing existing, even if the test later evaluates the
// selection against a store that has some.
VocabularyImportSelection selectionOf(const QStringList &raw, const QStringList &stored = {})
{
    return VocabularyImportSelection(buildVocabularyImportPreview(
        PersonalVocabularyImportSource::txt, raw, vocabularyTerms(stored)));
}

TEST(VocabularyImportSelectionTest, ASelectionBeyondTheLimitsIsKeptButCannotBeConfirmed)
{
    const VocabularyImportStoreState store = storeOf(numbered(u"s"_s, 100));
    VocabularyImportSelection selection(selectionOf(numbered(u"c"_s, 150)));
    auto content = selection.evaluate(store);
    // Nothing has been ticked by the test, so new candidates start out selected.
    EXPECT_EQ(content.selectedCount, 150);
    EXPECT_EQ(content.resultingTermCount, 250);
    EXPECT_FALSE(content.canConfirm);
    EXPECT_EQ(content.statusLine, Line::selectionLimit);

    // Unticking candidates 100 to 149 leaves 100, and 100 stored + 100 selected = 200, which is
    // exactly the limit and still allowed.
    for (int index = 100; index < 150; ++index)
        selection.setSelected(selection.preview().candidates[index].id, false);
    content = selection.evaluate(store);
    EXPECT_EQ(content.resultingTermCount, 200);
    EXPECT_TRUE(content.canConfirm);
    EXPECT_EQ(content.statusLine, Line::none);

    // One more tick makes 201, and confirming is refused again.
    selection.setSelected(selection.preview().candidates[120].id, true);
    EXPECT_FALSE(selection.evaluate(store).canConfirm);
    // Selecting all isn't cut off at the limit either: all 150 come back.
    selection.selectAll(store.items);
    EXPECT_EQ(selection.evaluate(store).selectedCount, 150);
}

TEST(VocabularyImportSelectionTest, TheCharacterTotalMayReachButNotPassTheLimit)
{
    // 3,990 stored characters (399 × "abcdefghij"-long terms would exceed the term limit, so
    // few long terms) and candidates of 5 characters each.
    QStringList stored;
    // Each term is its index padded with x to 60 characters, so all 66 differ. They add up to 66 ×
    // 60 = 3,960, and the 30 characters of y bring the total to 3,990.
    for (int index = 0; index < 66; ++index)
        stored.append(u"%1"_s.arg(index, 60, 10, QLatin1Char('x')));
    stored.append(QString(30, u'y'));
    const VocabularyImportStoreState store = storeOf(stored);
    ASSERT_EQ(store.totalCharacterCount, 3990);
    VocabularyImportSelection selection(selectionOf({u"abcde"_s, u"fghij"_s, u"k"_s}));
    // Without "k" the two other candidates add 10 characters and land on 4,000; ticking it again
    // gives 4,001, one too many.
    selection.setSelected(selection.preview().candidates[2].id, false);
    auto content = selection.evaluate(store);
    EXPECT_EQ(content.resultingCharacterCount, 4000);
    EXPECT_TRUE(content.canConfirm);
    selection.setSelected(selection.preview().candidates[2].id, true);
    content = selection.evaluate(store);
    EXPECT_EQ(content.resultingCharacterCount, 4001);
    EXPECT_FALSE(content.canConfirm);
    EXPECT_EQ(content.statusLine, Line::selectionLimit);
}

TEST(VocabularyImportSelectionTest, NothingToImportDisablesEveryAction)
{
    // One candidate for each reason to be refused: "Orbit" is stored already, "orbit" repeats the
    // candidate before it when case is ignored, and "---" is not a valid term.
    const VocabularyImportSelection selection
        = selectionOf({u"Orbit"_s, u"orbit"_s, u"---"_s}, {u"Orbit"_s});
    const auto content = selection.evaluate(storeOf({u"Orbit"_s}));
    EXPECT_EQ(content.displayStatus,
        QList<Status>({Status::existing, Status::sourceDuplicate, Status::invalid}));
    EXPECT_EQ(content.isTicked, QList<bool>({false, false, false}));
    EXPECT_EQ(content.importableCount, 0);
    EXPECT_EQ(content.otherCount, 3);
    EXPECT_FALSE(content.canSelectAll);
    EXPECT_FALSE(content.canSelectNone);
    EXPECT_FALSE(content.canConfirm);
    EXPECT_EQ(content.statusLine, Line::noCandidates);
}

TEST(VocabularyImportSelectionTest, ATermStoredAfterThePreviewShowsAsExistingAndIsNotSent)
{
    VocabularyImportSelection selection = selectionOf({u"Orbit"_s, u"Kiruna"_s});
    // The preview was built with no stored terms, so both candidates began as available. The store
    // now holds "ORBIT", which matches "Orbit" despite the case, and only Kiruna still counts as
    // selected.
    const VocabularyImportStoreState store = storeOf({u"ORBIT"_s});
    const auto content = selection.evaluate(store);
    EXPECT_EQ(content.displayStatus, QList<Status>({Status::existing, Status::available}));
    EXPECT_EQ(content.selectedCount, 1);
    EXPECT_EQ(content.otherCount, 1);
    EXPECT_TRUE(content.canSelectNone);
    EXPECT_EQ(selection.selectedCandidates(store.items).size(), 1);
    EXPECT_EQ(selection.selectedCandidates(store.items)[0].term, u"Kiruna"_s);

    selection.setSelected(selection.preview().candidates[1].id, false);
    // Orbit was never unticked, and with Kiruna off the selection can still be cleared.
    EXPECT_TRUE(selection.evaluate(store).canSelectNone);
    // Selecting all goes by the terms stored now, so Orbit's id drops out and only Kiruna's
    // remains.
    selection.selectAll(store.items);
    EXPECT_EQ(selection.selectedIDs(), QSet<QUuid>({selection.preview().candidates[1].id}));
}

TEST(VocabularyImportSelectionTest, TheStoresStateDecidesTheControlsAndTheStatusLine)
{
    struct Case
    {
        const char *name;
        bool isMutating;
        bool isRefreshing;
        std::optional<PersonalVocabularyError> error;
        bool canConfirm;
        bool canToggle;
        Line line;
    };
    // A refresh holds back confirming alone, a running import locks every control, and a stored
    // error shows in the status line but leaves confirming possible.
    const Case cases[] = {
        {"at rest", false, false, std::nullopt, true, true, Line::none},
        {"refreshing: only confirm waits", false, true, std::nullopt, false, true, Line::none},
        {"importing", true, false, std::nullopt, false, false, Line::none},
        {"after a failure", false, false, PersonalVocabularyError::importCapacityChanged, true,
            true, Line::storeError},
    };
    // The one candidate is new and within the limits, so any difference between the cases comes
    // from the store's state.
    const VocabularyImportSelection selection = selectionOf({u"Orbit"_s});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VocabularyImportStoreState store = storeOf({});
        store.isMutating = c.isMutating;
        store.isRefreshing = c.isRefreshing;
        store.error = c.error;
        const auto content = selection.evaluate(store);
        EXPECT_EQ(content.canConfirm, c.canConfirm);
        EXPECT_EQ(content.canToggle, c.canToggle);
        // Cancelling and selecting all follow the same column as toggling, since just a running
        // import blocks them.
        EXPECT_EQ(content.canCancel, c.canToggle);
        EXPECT_EQ(content.canSelectAll, c.canToggle);
        EXPECT_EQ(content.statusLine, c.line);
    }
}

} // namespace
