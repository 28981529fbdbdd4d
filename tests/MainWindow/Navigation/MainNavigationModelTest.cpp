/*
 * Checks how the main window's sections map to raw strings and translated titles, and how the
 * navigation model reports selection changes and forwards its commands. The title test writes its
 * own string tables to a temporary folder, so it does not depend on the wording of the real
 * translations.
 */
#include "MainWindow/Navigation/MainNavigationModel.h"

#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class MainNavigationModelTest : public LocalizationFixture
{ };

TEST_F(MainNavigationModelTest, SectionsReadTheirRawValuesExactlyAndTitlesFollowTheLanguage)
{
    struct Case
    {
        MainSection section;
        const char16_t *raw;
        const char16_t *titleKey;
    };
    const Case cases[] = {
        {MainSection::home, u"home", u"navigation.home"},
        {MainSection::writingStyle, u"writingStyle", u"writing_style.title"},
        {MainSection::translation, u"translation", u"translation.page.title"},
        {MainSection::vocabulary, u"vocabulary", u"vocabulary.title"},
        {MainSection::history, u"history", u"navigation.history"},
    };
    // A section added to the enum fails here until it gets a row in the table above.
    ASSERT_EQ(std::size(cases), allCases<MainSection>().size());
    TemporaryResourceFolder resources;
    TemporaryResourceFolder::Entries english;
    TemporaryResourceFolder::Entries french;
    for (const Case &c : cases) {
        // The made-up titles carry both language and section, such as "en:home" and "fr:home", so
        // a mix-up of either one shows in the failure.
        english.append({QString::fromUtf16(c.titleKey), u"en:"_s + QString::fromUtf16(c.raw)});
        french.append({QString::fromUtf16(c.titleKey), u"fr:"_s + QString::fromUtf16(c.raw)});
    }
    resources.writeTable(u"en"_s, english);
    resources.writeTable(u"fr"_s, french);
    L10n::setResourceDirectory(resources.path());

    for (const Case &c : cases) {
        const QString raw = QString::fromUtf16(c.raw);
        SCOPED_TRACE(raw.toStdString());
        EXPECT_EQ(fromRawValue<MainSection>(raw), c.section);
        EXPECT_EQ(title(c.section), u"en:"_s + raw);
        L10n::setInterfaceLanguage(InterfaceLanguage::french);
        EXPECT_EQ(title(c.section), u"fr:"_s + raw);
        // Back to English, because the next round expects an English title first.
        L10n::setInterfaceLanguage(InterfaceLanguage::english);
    }
    // Matching is exact: "Home" differs from a valid value by case alone, and "writing_style" by
    // its spelling.
    for (const char16_t *unknown : {u"Home", u"settings", u"writing_style", u""})
        EXPECT_FALSE(fromRawValue<MainSection>(unknown));
}

TEST_F(MainNavigationModelTest, StartsHomeAnnouncesOnlyRealChangesAndCommandsIdleUntilInstalled)
{
    MainNavigationModel navigation;
    int changes = 0;
    QObject::connect(
        &navigation, &MainNavigationModel::selectionChanged, [&changes] { ++changes; });
    EXPECT_EQ(navigation.selection(), MainSection::home);
    // Home is already selected, so this must announce nothing; the single change counted below
    // comes from history.
    navigation.setSelection(MainSection::home);
    navigation.setSelection(MainSection::history);
    EXPECT_EQ(changes, 1);

    // No handler is installed yet, and these calls must simply return.
    navigation.openSettings(SettingsDestination::account);
    navigation.openHelp();
    navigation.openFeedback();

    // Starts with a value, so that finding it empty later proves the handler ran and was passed
    // nullopt.
    std::optional<SettingsDestination> opened = SettingsDestination::audio;
    navigation.openSettings
        = [&](std::optional<SettingsDestination> destination) { opened = destination; };
    navigation.openSettings(std::nullopt);
    EXPECT_FALSE(opened);
    // Commands leave the selection alone, so the count has not moved.
    EXPECT_EQ(changes, 1);
}

} // namespace
