#include "Localization/InterfaceLanguage.h"
#include "Settings/SettingsWindow/InterfaceLanguageRow.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QPushButton>
#include <QTextLayout>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Every language names itself in its own script, which needs a font on the desktop: the fonts
// that scripts/install-deps installs.
TEST(InterfaceLanguageFontsTest, EveryLanguageNameIsDrawnInItsOwnScript)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    QStringList missing;
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        QTextLayout layout(nativeName(language), QGuiApplication::font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns()) {
            // Glyph 0 is the font's box for a character it does not have.
            if (run.glyphIndexes().contains(0))
                missing.append(rawValue(language) + u": "_s + nativeName(language) + u" in "_s
                    + run.rawFont().familyName());
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

// Qt warns once per installed font that lacks a script when it looks for one to draw it with.
class InterfaceLanguagePopoverLogTest : public SettingsWindowFixture
{
protected:
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        messages.append(message);
    }
    static inline QStringList messages;
};

TEST_F(InterfaceLanguagePopoverLogTest, OpeningTheLanguagePopoverLogsNoMissingFontSupport)
{
    showSettings(SettingsDestination::general);
    auto *row = find<InterfaceLanguageRow>(u"settings.interface-language"_s);
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&collect);
    row->pickerButton()->click();
    ASSERT_NE(row->picker(), nullptr);
    row->picker()->grab();
    qInstallMessageHandler(previous);
    row->picker()->close();
    EXPECT_TRUE(messages.filter(u"OpenType support missing"_s).isEmpty())
        << messages.size() << " messages, the first: " << messages.value(0).toStdString();
}

} // namespace
