/*
 * Checks how the pill's notice is shortened to a given width. One table of messages, device names
 * and widths goes through MicrophoneSourcePill::fitted with real font metrics, and each result is
 * judged by its width, its two ends and its number of ellipses. The room is a fraction of the
 * message's own measured width, so the table holds no pixel sizes that would depend on a font.
 */
#include "Panels/MicrophoneSourcePill.h"

#include "Views/PageBlocks/MainPageTypography.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

struct FittingCase
{
    const char *name;
    QString message;
    // Usually a part of `message`; one case gives a name that the message does not contain.
    QString deviceName;
    // Of the text room, in the width of the whole message.
    double room;
    // What stays whole at the start and the end of what is shown.
    QString start;
    QString end;
    // Also sets how many ellipses are expected: one when true, none when false.
    bool shortened;
};

// The notice in the pill's font: the device's name gives way, the words around it stay.
TEST(MicrophoneSourcePillDesktopTest, ALongNoticeShortensTheDevicesNameAndKeepsItsWords)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    const QString longName = u"USB Audio Device with a rather long name, Analog Stereo"_s;
    const QString automatic = u"Recording with "_s + longName + u" (system default)"_s;
    const QString arabic = u"التسجيل باستخدام "_s + longName + u" (افتراضي النظام)"_s;
    const FittingCase cases[] = {
        {"a notice that fits stays whole", u"Recording with USB Mic"_s, u"USB Mic"_s, 1.0,
            u"Recording with USB Mic"_s, u"Recording with USB Mic"_s, false},
        {"the name shortened between the words", automatic, longName, 0.7, u"Recording with USB"_s,
            u"… (system default)"_s, true},
        {"the name at the end", u"Recording with "_s + longName, longName, 0.6,
            u"Recording with USB"_s, u"…"_s, true},
        {"in a right-to-left language", arabic, longName, 0.7, u"التسجيل باستخدام USB"_s,
            u"… (افتراضي النظام)"_s, true},
        {"a name not in the notice: cut at the end", automatic, u"Elsewhere"_s, 0.7,
            u"Recording with USB"_s, u"…"_s, true},
        {"words too long for the room: cut at the end", automatic, longName, 0.25, u"Recording"_s,
            u"…"_s, true},
    };
    const QFontMetrics metrics(MainPageTypography::medium13());
    for (const FittingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The conversion rounds down: a message 401 pixels wide with a room of 0.25 gets 100. A
        // room of 1.0 gives exactly the message's width, which has to be enough for no shortening.
        const int width = int(metrics.horizontalAdvance(c.message) * c.room);
        const QString shown = MicrophoneSourcePill::fitted(c.message, c.deviceName, metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width);
        EXPECT_TRUE(shown.startsWith(c.start)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.end)) << shown.toStdString();
        EXPECT_EQ(shown != c.message, c.shortened) << shown.toStdString();
        // A single ellipsis rules out a notice cut twice, once inside the name and again at the
        // end.
        EXPECT_EQ(shown.count(u'…'), c.shortened ? 1 : 0) << shown.toStdString();
    }
}

} // namespace
