/*
 * Checks how SettingsPresentation moves between panes, and the mappings from destinations to raw
 * values, panes and help keys. There are two ways to move: select() takes a category and
 * navigate() a destination. Both drop the message destination when the pane changes, but only
 * navigate() raises the revision, and both refuse the Ask pane. The tests attach a ChangeLog after
 * their setup moves, so it holds just the signals of the step under test.
 */
#include "Settings/SettingsPresentation.h"

#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The published changes in the order observers see them.
class ChangeLog
{
public:
    explicit ChangeLog(SettingsPresentation &presentation)
    {
        // The returned slot takes no arguments, so Qt drops whatever the signal carries. It
        // captures this without a context object that would end the connection, so a ChangeLog
        // must stay where it was built and outlive the last change published.
        const auto record = [this](const char *name) { return [this, name] { log.push_back(name); }; };
        QObject::connect(&presentation, &SettingsPresentation::categoryChanged, record("category"));
        QObject::connect(
            &presentation, &SettingsPresentation::destinationChanged, record("destination"));
        QObject::connect(&presentation, &SettingsPresentation::navigationRevisionChanged,
            record("revision"));
        QObject::connect(&presentation, &SettingsPresentation::messageDestinationChanged,
            record("message"));
    }

    std::vector<std::string> log;
};

TEST(SettingsPresentationTest, DestinationsHaveTheirRawValuesPanesAndHelpKeys)
{
    struct Case
    {
        SettingsDestination destination;
        const char16_t *raw;
        SettingsCategory category;
        const char16_t *helpKey;
    };
    // The raw value can differ from the enumerator, as in "permissions.accessibility". A help key
    // does not identify a destination: account and soniox share "help.action.api.soniox" although
    // they open different panes.
    const Case cases[] = {
        {SettingsDestination::general, u"general", SettingsCategory::general,
            u"help.action.general"},
        {SettingsDestination::accessibility, u"permissions.accessibility",
            SettingsCategory::general, u"help.action.permissions.accessibility"},
        {SettingsDestination::microphone, u"permissions.microphone", SettingsCategory::general,
            u"help.action.permissions.microphone"},
        {SettingsDestination::account, u"account", SettingsCategory::account,
            u"help.action.api.soniox"},
        {SettingsDestination::soniox, u"api.soniox", SettingsCategory::ai,
            u"help.action.api.soniox"},
        {SettingsDestination::openAI, u"api.openai", SettingsCategory::ai,
            u"help.action.api.openai"},
        {SettingsDestination::shortcuts, u"shortcuts", SettingsCategory::shortcuts,
            u"help.action.shortcuts"},
        {SettingsDestination::audio, u"audio", SettingsCategory::audio, u"help.action.audio"},
        {SettingsDestination::askAnything, u"askAnything", SettingsCategory::ai,
            u"help.action.askAnything"},
    };
    // Ties the table to the enum: a newly added destination fails here until it has a row.
    ASSERT_EQ(std::size(cases), allCases<SettingsDestination>().size());
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.raw).toStdString());
        EXPECT_EQ(rawValue(c.destination), QString::fromUtf16(c.raw));
        EXPECT_EQ(fromRawValue<SettingsDestination>(c.raw), c.destination);
        EXPECT_EQ(category(c.destination), c.category);
        EXPECT_EQ(helpActionKey(c.destination), QString::fromUtf16(c.helpKey));
    }
    // Near misses, which show that the match is exact: bare enumerator names, "Account" in the
    // wrong case, the category value "ai" and a help key.
    for (const char16_t *unknown : {u"accessibility", u"microphone", u"openAI", u"soniox",
             u"Account", u"ai", u"help.action.account", u""}) {
        EXPECT_FALSE(fromRawValue<SettingsDestination>(unknown));
    }
}

class SettingsCategoryTest : public LocalizationFixture
{ };

// The order of the list counts as well as its contents. The enum has five categories and the
// sidebar four, because ai is left out while its raw value still resolves.
TEST_F(SettingsCategoryTest, TheSidebarListsEveryPaneButTheAskPane)
{
    EXPECT_EQ(sidebarCategories(),
        (QList<SettingsCategory> {SettingsCategory::general, SettingsCategory::shortcuts,
            SettingsCategory::audio, SettingsCategory::account}));
    EXPECT_EQ(allCases<SettingsCategory>().size(), 5u);
    EXPECT_EQ(fromRawValue<SettingsCategory>(u"ai"), SettingsCategory::ai);
    EXPECT_FALSE(fromRawValue<SettingsCategory>(u"General"));

    TemporaryResourceFolder resources;
    resources.writeTable(u"en"_s, {{u"settings.category.audio"_s, u"Sound"_s}});
    resources.writeTable(u"de"_s, {{u"settings.category.audio"_s, u"Ton"_s}});
    L10n::setResourceDirectory(resources.path());
    // The title is looked up on each call, so the same category reads "Sound" and, once the
    // language is German, "Ton". A caller that keeps the string has to fetch it again after a
    // language change.
    EXPECT_EQ(title(SettingsCategory::audio), u"Sound"_s);
    L10n::setInterfaceLanguage(InterfaceLanguage::german);
    EXPECT_EQ(title(SettingsCategory::audio), u"Ton"_s);
}

TEST(SettingsPresentationTest, SelectingAnotherPaneClearsMessageThenDestinationThenMoves)
{
    SettingsPresentation presentation;
    presentation.navigate(SettingsDestination::audio);
    presentation.setMessageDestination(SettingsDestination::audio);
    ChangeLog changes(presentation);

    // Neither call publishes anything: ai is refused, and audio is already the current pane.
    // Selecting the current pane therefore keeps its destination and its message.
    presentation.select(SettingsCategory::ai);
    presentation.select(SettingsCategory::audio);
    EXPECT_TRUE(changes.log.empty());
    EXPECT_EQ(presentation.destination(), SettingsDestination::audio);
    EXPECT_EQ(presentation.messageDestination(), SettingsDestination::audio);

    presentation.select(SettingsCategory::account);
    // An observer told of the new category has by then heard that the old message and destination
    // are gone.
    EXPECT_EQ(changes.log, (std::vector<std::string> {"message", "destination", "category"}));
    EXPECT_EQ(presentation.category(), SettingsCategory::account);
    EXPECT_FALSE(presentation.destination());
    EXPECT_FALSE(presentation.messageDestination());
    // The one revision comes from navigate() in the setup; select() adds none.
    EXPECT_EQ(presentation.navigationRevision(), 1);
}

TEST(SettingsPresentationTest, NavigationMovesToThePaneAndCountsEveryAcceptedRequest)
{
    SettingsPresentation presentation;
    presentation.select(SettingsCategory::audio);
    presentation.setMessageDestination(SettingsDestination::audio);
    ChangeLog changes(presentation);

    presentation.navigate(SettingsDestination::microphone);
    // Unlike select(), this publishes the category before the destination. The revision comes
    // last, so an observer that acts on it has already been told of the other changes.
    EXPECT_EQ(changes.log,
        (std::vector<std::string> {"message", "category", "destination", "revision"}));
    EXPECT_EQ(presentation.category(), SettingsCategory::general);
    EXPECT_EQ(presentation.destination(), SettingsDestination::microphone);
    EXPECT_EQ(presentation.navigationRevision(), 1);

    presentation.navigate(SettingsDestination::account);
    changes.log.clear();
    // A repeated request changes neither pane nor destination but still counts, so observers can
    // react to it again. The count goes from 1 for the microphone to 2 and then 3 for the two
    // account requests.
    presentation.navigate(SettingsDestination::account);
    EXPECT_EQ(changes.log, std::vector<std::string> {"revision"});
    EXPECT_EQ(presentation.navigationRevision(), 3);

    // All three destinations belong to the ai category. They are refused as a whole: pane,
    // destination and revision stay as they were.
    for (const auto ask : {SettingsDestination::askAnything, SettingsDestination::soniox,
             SettingsDestination::openAI}) {
        presentation.navigate(ask);
    }
    EXPECT_EQ(presentation.category(), SettingsCategory::account);
    EXPECT_EQ(presentation.destination(), SettingsDestination::account);
    EXPECT_EQ(presentation.navigationRevision(), 3);
}

} // namespace
