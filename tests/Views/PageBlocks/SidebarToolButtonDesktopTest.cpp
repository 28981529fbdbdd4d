#include "Views/PageBlocks/SidebarToolButton.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class SidebarToolButtonDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
    }

    // The symbol's frame of a writing-style row in a window of `language`, laid out left to
    // right so that only the symbol's own form can differ.
    static QImage symbolOf(const char *language, std::optional<QLocale> iconLocale)
    {
        SidebarToolButton button(
            u"Writing styles"_s, u"waveform.path.ecg.text"_s, 16, std::move(iconLocale));
        button.setLocale(QLocale(QString::fromLatin1(language)));
        button.setLayoutDirection(Qt::LeftToRight);
        button.resize(200, 36);
        return button.grab(QRect(12, 0, 16, 36)).toImage();
    }
};

TEST_F(SidebarToolButtonDesktopTest, TheIconLocalePinsTheSymbolsFormInEveryInterfaceLanguage)
{
    const QImage english = symbolOf("en", std::nullopt);
    EXPECT_NE(symbolOf("ar", std::nullopt), english) << "right to left, its text lines mirror";
    EXPECT_EQ(symbolOf("ar", QLocale(u"en"_s)), english);
    EXPECT_EQ(symbolOf("he", QLocale(u"en"_s)), english);
    EXPECT_EQ(symbolOf("de", std::nullopt), english) << "a left-to-right script keeps it";
}

} // namespace
