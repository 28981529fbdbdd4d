#include "Settings/SettingsWindow/SettingsWindow.h"

#include "Fakes/EventLoop.h"
#include "Settings/SettingsPresentation.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/SidebarToolButton.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(SettingsWindowDesktopTest, SidebarAndPaneFollowThePresentation)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    SettingsPresentation presentation;
    SettingsWindow window(presentation);
    window.present();
    processPendingEvents();

    const auto button = [&](const char16_t *name) {
        return window.findChild<SidebarToolButton *>(QString::fromUtf16(name));
    };
    const auto paneTitle = [&] { return window.findChild<QLabel *>(u"main-page.title"_s)->text(); };
    ASSERT_TRUE(button(u"settings.category.general"));
    EXPECT_FALSE(button(u"settings.category.ai"));
    EXPECT_TRUE(button(u"settings.category.general")->isSelected());
    EXPECT_EQ(paneTitle(), title(SettingsCategory::general));

    button(u"settings.category.audio")->click();
    EXPECT_EQ(presentation.category(), SettingsCategory::audio);
    EXPECT_TRUE(button(u"settings.category.audio")->isSelected());
    EXPECT_FALSE(button(u"settings.category.general")->isSelected());
    EXPECT_EQ(paneTitle(), title(SettingsCategory::audio));

    presentation.navigate(SettingsDestination::account);
    EXPECT_TRUE(button(u"settings.category.account")->isSelected());
    EXPECT_EQ(paneTitle(), title(SettingsCategory::account));
}

} // namespace
