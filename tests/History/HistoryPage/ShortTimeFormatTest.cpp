#include "History/HistoryPage/ShortTimeFormat.h"

#include "Localization/InterfaceLanguage.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ures.h>

#include <QSet>

#include <gtest/gtest.h>

#include <array>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The platform formatter's writing of the locale's hours and minutes pattern, as the history
// wrote its times with it before.
QString platformHoursAndMinutes(const QLocale &locale, const QTimeZone &zone, const QDateTime &at)
{
    const QByteArray localeID = locale.name().toUtf8();
    const QString skeleton = u"jmm"_s;
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator *generator = udatpg_open(localeID.constData(), &status);
    std::array<UChar, 64> pattern {};
    const int32_t patternLength = udatpg_getBestPattern(generator,
        reinterpret_cast<const UChar *>(skeleton.utf16()), int32_t(skeleton.size()),
        pattern.data(), int32_t(pattern.size()), &status);
    udatpg_close(generator);
    const QString zoneID = QString::fromUtf8(zone.id());
    UDateFormat *format = udat_open(UDAT_PATTERN, UDAT_PATTERN, localeID.constData(),
        reinterpret_cast<const UChar *>(zoneID.utf16()), int32_t(zoneID.size()), pattern.data(),
        patternLength, &status);
    std::array<UChar, 128> text {};
    const int32_t length = udat_format(format, UDate(at.toMSecsSinceEpoch()), text.data(),
        int32_t(text.size()), nullptr, &status);
    udat_close(format);
    EXPECT_TRUE(U_SUCCESS(status)) << locale.name().toStdString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.data()), length);
}

} // namespace

TEST(ShortTimeFormatTest, WritesEveryInterfaceLanguagesTimesAsThePlatformFormatterDid)
{
    QList<QLocale> locales;
    for (const auto &[language, code] : RawValues<InterfaceLanguage>::table) {
        if (language != InterfaceLanguage::system)
            locales.append(QLocale(QString::fromUtf16(code.data(), qsizetype(code.size()))));
    }
    // Regions whose clocks differ from their language's first region.
    for (const auto name : {u"en_GB", u"en_IN", u"ar_SA", u"ar_MA", u"pt_PT", u"fr_CA", u"de_CH"})
        locales.append(QLocale(QString::fromUtf16(name)));
    const std::array zones {QTimeZone("Europe/Berlin"), QTimeZone("America/Los_Angeles"),
        QTimeZone("Asia/Kolkata"), QTimeZone::utc()};
    // Midnight, noon and the hours around them decide between 0, 12 and 24 and the day half.
    const std::array times {QTime(0, 0), QTime(0, 7), QTime(9, 5), QTime(11, 59), QTime(12, 0),
        QTime(13, 5), QTime(23, 59)};
    for (const QLocale &locale : locales) {
        const ShortTimeFormat format(locale);
        for (const QTimeZone &zone : zones) {
            for (const QTime &time : times) {
                const QDateTime at(QDate(2025, 3, 4), time, zone);
                EXPECT_EQ(format(at, zone), platformHoursAndMinutes(locale, zone, at))
                    << locale.name().toStdString() << " " << zone.id().toStdString() << " "
                    << time.toString().toStdString();
            }
        }
    }
}

TEST(ShortTimeFormatTest, WritesTheLocalesHoursDigitsAndDayHalvesInTheGivenZone)
{
    const QDateTime afternoon(QDate(2025, 3, 6), QTime(13, 5), QTimeZone::utc());
    const QDateTime justAfterMidnight(QDate(2025, 3, 6), QTime(0, 7), QTimeZone::utc());
    const QTimeZone utc = QTimeZone::utc();
    const struct
    {
        const char16_t *locale;
        QDateTime at;
        QTimeZone zone;
        QString text;
    } cases[] {
        {u"de_DE", afternoon, QTimeZone("Europe/Berlin"), u"14:05"_s},
        {u"de_DE", afternoon, QTimeZone("Europe/London"), u"13:05"_s},
        {u"en_US", afternoon, QTimeZone("America/New_York"), u"8:05\u202FAM"_s},
        {u"en_US", justAfterMidnight, utc, u"12:07\u202FAM"_s},
        {u"ar_EG", afternoon, utc, u"\u0661:\u0660\u0665 \u0645"_s},
        {u"fa_IR", justAfterMidnight, utc, u"\u06F0:\u06F0\u06F7"_s},
        {u"ko_KR", afternoon, utc, u"\uC624\uD6C4 1:05"_s},
        {u"bg_BG", justAfterMidnight, utc, u"0:07 \u0447."_s},
        {u"fi_FI", afternoon, utc, u"13.05"_s},
        // A locale the system has no data for is written in the common pattern, not in the
        // process's default locale's.
        {u"C", afternoon, utc, u"13:05"_s},
        {u"zh_HK", justAfterMidnight, utc, u"\u4E0A\u534812:07"_s},
    };
    for (const auto &[locale, at, zone, text] : cases)
        EXPECT_EQ(ShortTimeFormat(QLocale(QString::fromUtf16(locale)))(at, zone), text)
            << QString::fromUtf16(locale).toStdString();
}

TEST(ShortTimeFormatTest, APatternWithFlexibleDayPeriodsIsWrittenByThePlatformFormatter)
{
    // Taiwan's short time style names the part of the day ("in the afternoon"), not its half.
    const QDateTime afternoon(QDate(2025, 3, 6), QTime(14, 5), QTimeZone::utc());
    EXPECT_EQ(ShortTimeFormat(QLocale(u"zh_TW"_s))(afternoon, QTimeZone::utc()),
        u"\u4E0B\u53482:05"_s);
}

namespace {

// The platform formatter's short time style of the locale, in the zone.
QString platformShortTime(const QByteArray &localeID, const QTimeZone &zone, const QDateTime &at)
{
    const QString zoneID = QString::fromUtf8(zone.id());
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *format = udat_open(UDAT_SHORT, UDAT_NONE, localeID.constData(),
        reinterpret_cast<const UChar *>(zoneID.utf16()), int32_t(zoneID.size()), nullptr, 0,
        &status);
    std::array<UChar, 128> text {};
    const int32_t length = udat_format(format, UDate(at.toMSecsSinceEpoch()), text.data(),
        int32_t(text.size()), nullptr, &status);
    udat_close(format);
    EXPECT_TRUE(U_SUCCESS(status)) << localeID.toStdString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.data()), length);
}

bool hasLocaleData(const QByteArray &localeID)
{
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle *bundle = ures_open(nullptr, localeID.constData(), &status);
    ures_close(bundle);
    return U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
}

} // namespace

// Every locale the user's system may be set to, regional ones whose data is their language's (the
// Fula of Ghana, the Gambia, Liberia and Sierra Leone count 12 hours where Senegal's count 24)
// included. A locale the system has no data for is written in the common style.
TEST(ShortTimeFormatTest, WritesEveryLocalesShortTimeAsThePlatformFormatterDoes)
{
    QSet<QString> names;
    for (const QLocale &locale : QLocale::matchingLocales(
             QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        names.insert(locale.name());
    ASSERT_TRUE(names.contains(u"ff_GH"_s));
    const std::array zones {QTimeZone::utc(), QTimeZone("America/Los_Angeles")};
    const std::array times {QTime(0, 7), QTime(12, 0), QTime(13, 5)};
    for (const QString &name : names) {
        const QByteArray localeID = name.toUtf8();
        const ShortTimeFormat format {QLocale(name)};
        for (const QTimeZone &zone : zones) {
            for (const QTime &time : times) {
                const QDateTime at(QDate(2025, 3, 4), time, zone);
                EXPECT_EQ(format(at, zone),
                    platformShortTime(hasLocaleData(localeID) ? localeID : "root"_ba, zone, at))
                    << localeID.toStdString() << " " << zone.id().toStdString() << " "
                    << time.toString().toStdString();
            }
        }
    }
}
