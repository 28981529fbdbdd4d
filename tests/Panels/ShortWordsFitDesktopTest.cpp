#include "Fakes/SourceStringTables.h"
#include "Panels/ProcessingPill.h"
#include "Views/PageBlocks/SidebarToolButton.h"

#include <QApplication>
#include <QHash>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The words that have a room of their own, measured in the fonts of their scripts, in the
// languages whose scripts are drawn by the fonts scripts/install-deps adds: the voice bar's
// status pills keep their usual width, and the settings sidebar its width (156, less its margins
// of 10 on either side).
TEST(ShortWordsFitDesktopTest, InTheIndicAndThaiScriptsTheyKeepToTheirRoom)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    const std::pair<const char16_t *, qreal> pills[]
        = {{u"voice.connecting_short", 92}, {u"voice.thinking", 92}, {u"voice.translating", 128}};
    const char16_t *categories[] = {u"settings.category.general", u"settings.category.shortcuts",
        u"settings.category.audio", u"settings.category.account"};
    constexpr int sidebarRowRoom = 156 - 2 * 10;

    for (const QString &language :
        {u"gu"_s, u"hi"_s, u"kn"_s, u"ml"_s, u"mr"_s, u"pa"_s, u"ta"_s, u"te"_s, u"th"_s}) {
        SCOPED_TRACE(language.toStdString());
        QHash<QString, QString> texts;
        for (const auto &[key, text] :
            sourceStringTable(language).value_or(QList<StringsTable::Entry>()))
            texts.insert(key, text);
        for (const auto &[key, usualWidth] : pills) {
            const QString text = texts.value(QString::fromUtf16(key));
            EXPECT_EQ(ProcessingPill::fittingShapeWidth(text, usualWidth), usualWidth)
                << text.toStdString();
        }
        for (const char16_t *key : categories) {
            const QString text = texts.value(QString::fromUtf16(key));
            const SidebarToolButton row(text, u"gearshape"_s, std::nullopt, std::nullopt);
            EXPECT_LE(row.sizeHint().width(), sidebarRowRoom) << text.toStdString();
        }
    }
}

} // namespace
