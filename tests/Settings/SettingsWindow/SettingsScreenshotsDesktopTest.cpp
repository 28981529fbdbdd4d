/*
 * Takes pictures of the settings panes, the language popover and the help window and compares them
 * with stored reference pictures, once for each language the suite is instantiated with. The
 * fixture's set-up puts the language on the model before the coordinator is made; a test then
 * brings a window to a fixed size and hands it to the comparison, which lets pending events finish
 * first. A second suite takes no pictures: it keeps one model and one coordinator, switches the
 * language in a loop and looks for English text left in the same windows.
 */
#include "Fakes/EnglishTexts.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/ShownTexts.h"
#include "Localization/L10n.h"
#include "Settings/SettingsWindow/HelpView.h"
#include "Settings/SettingsWindow/InterfaceLanguageRow.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// How the panes (the account pane signed in), the language popover and the help window look, in
// English and in the translations they are checked in.
class SettingsScreenshotsDesktopTest
    : public SettingsWindowFixture
    , public testing::WithParamInterface<InterfaceLanguage>
{
protected:
    // A skip in the base set-up only returns from that function, so it has to be asked about here;
    // without the early return the rest would run for a skipped test.
    void SetUp() override
    {
        SettingsWindowFixture::SetUp();
        if (IsSkipped())
            return;
        microphone.current = MicrophoneAuthorization::denied;
        model = makeModel();
        model->setInterfaceLanguage(GetParam());
        // The title is formatted once and stored as text, so this comes after the language is set;
        // done earlier, it would keep the language in force before.
        inputDevices->menuTitle
            = L10n::format(u"menu.microphone.system_default_with_device", {u"USB Microphone"_s});
        makeCoordinator();
    }

    QString name(const QString &base) const { return screenshotName(base, GetParam()); }
    void expectLooksLike(QWidget &widget, const QString &base)
    {
        // Layout requests are posted events. A picture taken before they are handled could show
        // the widget as it was before its last resize or text change.
        processPendingEvents();
        EXPECT_TRUE(matchesReferenceScreenshot(
            widget.grab().toImage(), u"Settings/SettingsWindow/Screenshots"_s, name(base)));
    }
    // The size is set after the window is shown, so the picture is 760 by 600 whatever size the
    // window opened with.
    QWidget &settingsAt(SettingsDestination destination)
    {
        QWidget &window = showSettings(destination);
        window.resize(760, 600);
        processPendingEvents();
        return window;
    }
};

TEST_P(SettingsScreenshotsDesktopTest, GeneralPane)
{
    expectLooksLike(settingsAt(SettingsDestination::general), u"settings-general"_s);
}

TEST_P(SettingsScreenshotsDesktopTest, AudioPane)
{
    expectLooksLike(settingsAt(SettingsDestination::audio), u"settings-audio"_s);
}

TEST_P(SettingsScreenshotsDesktopTest, AccountPaneSignedIn)
{
    // The set-up has already made a model and a coordinator. The coordinator goes first, so that
    // it does not outlive the model replaced below, and a new one is made once the new model is
    // signed in.
    coordinator.reset();
    keychain->token = u"stored-token"_s;
    model = makeModel();
    startSignedIn(*model);
    // The language was set on the model just replaced, so the new one has to be given it again.
    model->setInterfaceLanguage(GetParam());
    makeCoordinator();
    expectLooksLike(settingsAt(SettingsDestination::account), u"settings-account"_s);
}

TEST_P(SettingsScreenshotsDesktopTest, LanguagePopover)
{
    settingsAt(SettingsDestination::general);
    auto *row = find<InterfaceLanguageRow>(u"settings.interface-language"_s);
    row->pickerButton()->click();
    // The picker is asked for only after the click, and a null one ends the test here, before it
    // is dereferenced.
    ASSERT_NE(row->picker(), nullptr);
    expectLooksLike(*row->picker(), u"language-popover"_s);
    row->picker()->close();
}

// The popover over the window it opened from, as the screen shows the two: it reads as a surface
// of its own, lies next to its button, and stays on the screen in either direction.
TEST_P(SettingsScreenshotsDesktopTest, LanguagePopoverOverTheWindow)
{
    QWidget &window = settingsAt(SettingsDestination::general);
    // In the top left corner of the available area the window leaves the most room to its right
    // and below it for the popover.
    window.move(window.screen()->availableGeometry().topLeft());
    ASSERT_TRUE(processEventsUntil([&window] { return window.isVisible(); }));
    auto *row = find<InterfaceLanguageRow>(u"settings.interface-language"_s);
    row->pickerButton()->click();
    QWidget *popover = row->picker();
    ASSERT_NE(popover, nullptr);
    processPendingEvents();

    const QRect button(row->pickerButton()->mapToGlobal(QPoint()), row->pickerButton()->size());
    const QRect frame = popover->frameGeometry();
    EXPECT_TRUE(window.screen()->availableGeometry().contains(frame));
    // QRect::bottom() is the last row inside the rectangle, so 1 leads to the first row below it
    // and 4 is the gap. A button at y 100 with height 28 has its bottom at 127, and the popover
    // must begin at 132.
    EXPECT_EQ(frame.top(), button.bottom() + 1 + 4);
    // Arabic runs from right to left, so there the popover lines up with the button's left edge
    // and extends to the right; in the other languages the right edges meet.
    if (GetParam() == InterfaceLanguage::arabic)
        EXPECT_EQ(frame.left(), button.left());
    else
        EXPECT_EQ(frame.right(), button.right());

    // Subtracting this point turns screen positions into positions in the window's picture: with
    // the window at (0, 30), a popover at (500, 230) is drawn at (500, 200).
    const QPoint origin = window.mapToGlobal(QPoint());
    QImage picture = window.grab().toImage();
    {
        // The block ends the painter before the picture is compared, as an image should not be
        // read while a painter is still active on it.
        QPainter painter(&picture);
        // The mask is in the popover's own coordinates and is moved with it; outside the mask the
        // window's picture stays visible.
        painter.setClipRegion(popover->mask().translated(popover->mapToGlobal(QPoint()) - origin));
        painter.drawImage(popover->mapToGlobal(QPoint()) - origin, popover->grab().toImage());
    }
    EXPECT_TRUE(matchesReferenceScreenshot(
        picture, u"Settings/SettingsWindow/Screenshots"_s, name(u"language-popover-window"_s)));
    row->picker()->close();
}

TEST_P(SettingsScreenshotsDesktopTest, HelpWindowWithTwoQuestionsOpen)
{
    coordinator->showHelp();
    QWidget &window = *coordinator->helpWindow().window();
    window.resize(560, 520);
    for (const char16_t *question : {u"qa-01", u"qa-04"})
        window.findChild<QAbstractButton *>(QString::fromUtf16(question))->click();
    expectLooksLike(window, u"help"_s);
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsScreenshotsDesktopTest,
    testing::Values(InterfaceLanguage::english, InterfaceLanguage::german,
        InterfaceLanguage::japanese, InterfaceLanguage::arabic),
    [](const testing::TestParamInfo<InterfaceLanguage> &info) {
        // The result becomes part of the test's name, so it must differ for each language and hold
        // only letters, digits and underscores.
        return englishName(info.param).toStdString();
    });

// The settings window, its language popover and the help window, signed in, in the translations.
class SettingsTranslationDesktopTest : public SettingsWindowFixture
{ };

TEST_F(SettingsTranslationDesktopTest, EveryPaneReadsInTheTranslatedLanguages)
{
    keychain->token = u"stored-token"_s;
    model = makeModel();
    startSignedIn(*model);
    makeCoordinator();
    for (const InterfaceLanguage language : checkedTranslations) {
        SCOPED_TRACE(englishName(language).toStdString());
        model->setInterfaceLanguage(language);
        // Made anew in each round and after the switch, because the locale identifier follows the
        // language in force.
        const EnglishTexts english(L10n::localeIdentifier());
        for (const SettingsDestination destination : allCases<SettingsDestination>()) {
            const QWidget &window = showSettings(destination);
            EXPECT_TRUE(showsNoEnglishText(window, english)) << rawValue(destination).toStdString();
        }
        // The loop above ends at the last destination, so the general pane is shown again before
        // its language row is used.
        showSettings(SettingsDestination::general);
        auto *row = find<InterfaceLanguageRow>(u"settings.interface-language"_s);
        row->pickerButton()->click();
        ASSERT_NE(row->picker(), nullptr);
        EXPECT_TRUE(showsNoEnglishText(*row->picker(), english)) << "language popover";
        row->picker()->close();

        // The test does not close the help window between rounds, so from the second language on
        // this also covers help that was opened in another language.
        coordinator->showHelp();
        processPendingEvents();
        EXPECT_TRUE(showsNoEnglishText(*coordinator->helpWindow().window(), english)) << "help";
    }
}

} // namespace
