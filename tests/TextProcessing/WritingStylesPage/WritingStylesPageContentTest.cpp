/*
 * Checks how stored preferences become the cards of the writing styles page, without building any
 * widgets. The helpers create preferences with a given number of custom styles,
 * WritingStylesPageContent::make() turns them into built-in and custom cards, and the tests
 * compare order, texts, identifiers and the selected mark.
 */
#include "TextProcessing/WritingStylesPage/WritingStylesPageContent.h"

#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class WritingStylesPageContentTest : public LocalizationFixture
{
protected:
    void SetUp() override { L10n::setInterfaceLanguage(InterfaceLanguage::english); }

    // Numbers the styles from 0, so a count of 2 gives "Style 0" and "Style 1". The selected ID is
    // stored unchecked, which lets a test name a style that does not exist.
    static WritingStylePreferences withCustomStyles(int count, const QString &selectedID)
    {
        WritingStylePreferences preferences;
        for (int index = 0; index < count; ++index)
            preferences.customModes.append(CustomWritingStyle::withNewID(
                u"Style %1"_s.arg(index), u"Instructions %1"_s.arg(index)));
        preferences.selectedID = selectedID;
        return preferences;
    }

    // Collects each marked card instead of stopping at the first, so a second mark would show up
    // as a longer list.
    static QStringList selectedIDs(const WritingStylesPageContent &content)
    {
        QStringList ids;
        for (const auto *cards : {&content.builtIn, &content.custom}) {
            for (const WritingStyleCardContent &card : *cards) {
                if (card.selected)
                    ids.append(card.id);
            }
        }
        return ids;
    }
};

TEST_F(WritingStylesPageContentTest, BuiltInCardsInFixedOrderThenCustomOnesInStoredOrder)
{
    const WritingStylePreferences preferences = withCustomStyles(5, u"light"_s);
    const WritingStylesPageContent content = WritingStylesPageContent::make(preferences);
    QStringList builtIn;
    for (const WritingStyleCardContent &card : content.builtIn) {
        builtIn.append(card.id);
        EXPECT_FALSE(card.custom);
        // The text keys are built from the card's ID: "deep" reads writing_style.deep.detail and
        // writing_style.deep.example. Renaming an ID therefore needs its text keys renamed too.
        EXPECT_EQ(card.detail, L10n::string(u"writing_style."_s + card.id + u".detail"_s));
        EXPECT_EQ(card.example, L10n::string(u"writing_style."_s + card.id + u".example"_s));
        EXPECT_EQ(card.accessibilityIdentifier(), u"writing-style."_s + card.id);
    }
    EXPECT_EQ(builtIn, (QStringList {u"direct"_s, u"correction"_s, u"light"_s, u"deep"_s}));
    ASSERT_EQ(content.custom.size(), 5);
    for (qsizetype index = 0; index < 5; ++index) {
        const WritingStyleCardContent &card = content.custom[index];
        EXPECT_EQ(card.custom, preferences.customModes[index]);
        EXPECT_EQ(card.title, preferences.customModes[index].name);
        EXPECT_EQ(card.detail, preferences.customModes[index].instructions);
        EXPECT_EQ(card.accessibilityIdentifier(), u"writing-style.custom."_s + card.id);
    }
}

TEST_F(WritingStylesPageContentTest, ExactlyOneCardIsSelectedCorrectionWhenTheSelectionIsGone)
{
    const WritingStylePreferences twoCustom = withCustomStyles(2, {});
    const struct
    {
        QString stored;
        QString marked;
    } cases[] {
        {u"deep"_s, u"deep"_s},
        {twoCustom.customModes[1].id, twoCustom.customModes[1].id},
        {u"no-such-style"_s, u"correction"_s},
        {twoCustom.customModes[1].id.toLower(), u"correction"_s},
    };
    // An unknown ID falls back to correction, and so does a real one in lower case, because IDs
    // are matched with regard to case. That last case needs generated IDs to contain a capital
    // letter.
    for (const auto &[stored, marked] : cases) {
        WritingStylePreferences preferences = twoCustom;
        preferences.selectedID = stored;
        const WritingStylesPageContent content = WritingStylesPageContent::make(preferences);
        EXPECT_EQ(selectedIDs(content), QStringList {marked}) << stored.toStdString();
    }
    // Index 1 is correction in the fixed order; it is marked here because twoCustom names no
    // style.
    const WritingStyleCardContent selected = WritingStylesPageContent::make(twoCustom).builtIn[1];
    EXPECT_EQ(selected.accessibilityValue(), L10n::string(u"writing_style.selected"));
    EXPECT_EQ(WritingStylesPageContent::make(twoCustom).builtIn[0].accessibilityValue(),
        L10n::string(u"writing_style.not_selected"));
}

} // namespace
