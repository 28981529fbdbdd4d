/*
 * Pins down which date-time texts Iso8601::parse accepts and what Iso8601::format writes. Two
 * tables hold the accepted and the refused forms, each parsed in a mode that says whether a
 * fraction of a second is allowed. The later tests cover formatting and the way there and back.
 * Expected moments are mostly built in UTC by one helper, so an offset in the text shows up as a
 * shifted time.
 */
#include "Support/Iso8601.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Iso8601::FractionalSeconds;

// Takes real calendar values only: QDate and QTime do not carry an overflowing field into the next
// one, they become invalid.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

TEST(Iso8601Test, ParsesInternetDateTimesToUtc)
{
    struct Case
    {
        QString text;
        FractionalSeconds fraction;
        QDateTime expected;
    };
    // The offset is subtracted to reach UTC: 10:15:21+01:00 and 04:45:21-04:30 are both 09:15:21Z,
    // and 00:30 on 1 January at +01:00 is 23:30 on 31 December of the year before. The included
    // mode allows a fraction without demanding one. Digits are read as a decimal fraction and cut
    // after the millisecond: .5 is 500 ms and .123999 is 123 ms.
    const Case cases[] = {
        {u"2026-12-14T09:15:21Z"_s, FractionalSeconds::excluded, utc(2026, 12, 14, 9, 15, 21)},
        {u"2026-12-14T10:15:21+01:00"_s, FractionalSeconds::excluded, utc(2026, 12, 14, 9, 15, 21)},
        {u"2026-12-14T04:45:21-04:30"_s, FractionalSeconds::excluded, utc(2026, 12, 14, 9, 15, 21)},
        {u"2026-12-14T09:15:21-00:00"_s, FractionalSeconds::excluded, utc(2026, 12, 14, 9, 15, 21)},
        {u"2027-01-01T00:30:00+01:00"_s, FractionalSeconds::excluded, utc(2026, 12, 31, 23, 30, 0)},
        {u"2024-02-29T23:59:59Z"_s, FractionalSeconds::excluded, utc(2024, 2, 29, 23, 59, 59)},
        {u"0001-01-01T00:00:00Z"_s, FractionalSeconds::excluded, utc(1, 1, 1, 0, 0, 0)},
        {u"2026-12-14T09:15:21Z"_s, FractionalSeconds::included, utc(2026, 12, 14, 9, 15, 21)},
        {u"2026-12-14T09:15:21.123Z"_s, FractionalSeconds::included,
            utc(2026, 12, 14, 9, 15, 21, 123)},
        {u"2026-12-14T09:15:21.5+02:00"_s, FractionalSeconds::included,
            utc(2026, 12, 14, 7, 15, 21, 500)},
        {u"2026-12-14T09:15:21.123999Z"_s, FractionalSeconds::included,
            utc(2026, 12, 14, 9, 15, 21, 123)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parsed = Iso8601::parse(c.text, c.fraction);
        // Must stop the test here, because the next lines dereference the optional.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.expected);
        // QDateTime compares moments, so a result in another time specification would still pass
        // the line above.
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
    }
}

TEST(Iso8601Test, RefusesEveryOtherForm)
{
    struct Case
    {
        QString text;
        FractionalSeconds fraction;
    };
    // Without fractions even .0 is refused. The other cases use the mode that accepts both forms,
    // so their refusal has another cause: a missing part, a wrong separator or letter case, week,
    // ordinal or compact layouts, a malformed or out-of-range offset, a date that does not exist
    // (2025 has no 29 February), hour 24, second 60, year 0, stray characters around the text, or
    // digits outside ASCII.
    const Case cases[] = {
        {u"2026-12-14T09:15:21.123Z"_s, FractionalSeconds::excluded},
        {u"2026-12-14T09:15:21.0Z"_s, FractionalSeconds::excluded},
        {u"2026-12-14T09:15:21.Z"_s, FractionalSeconds::included},
        {u"2026-12-14"_s, FractionalSeconds::included},
        {u"2026-12-14T09:15Z"_s, FractionalSeconds::included},
        {u"2026-12-14T09:15:21"_s, FractionalSeconds::included},
        {u"2026-12-14 09:15:21Z"_s, FractionalSeconds::included},
        {u"2026-12-14t09:15:21Z"_s, FractionalSeconds::included},
        {u"2026-12-14T09:15:21z"_s, FractionalSeconds::included},
        {u"2026-W50-1T09:15:21Z"_s, FractionalSeconds::included},
        {u"2026-348T09:15:21Z"_s, FractionalSeconds::included},
        {u"20261214T091521Z"_s, FractionalSeconds::included},
        {u"2026-12-14T09:15:21+0100"_s, FractionalSeconds::included},
        {u"2026-12-14T09:15:21+01"_s, FractionalSeconds::included},
        {u"2026-12-14T09:15:21+24:00"_s, FractionalSeconds::included},
        {u"2026-12-14T09:15:21+01:60"_s, FractionalSeconds::included},
        {u"2026-02-30T09:15:21Z"_s, FractionalSeconds::included},
        {u"2025-02-29T09:15:21Z"_s, FractionalSeconds::included},
        {u"2026-13-01T09:15:21Z"_s, FractionalSeconds::included},
        {u"2026-00-10T09:15:21Z"_s, FractionalSeconds::included},
        {u"2026-12-00T09:15:21Z"_s, FractionalSeconds::included},
        {u"2026-12-14T24:00:00Z"_s, FractionalSeconds::included},
        {u"2026-12-14T09:60:21Z"_s, FractionalSeconds::included},
        {u"2016-12-31T23:59:60Z"_s, FractionalSeconds::included},
        {u"0000-01-01T00:00:00Z"_s, FractionalSeconds::included},
        {u"+2026-12-14T09:15:21Z"_s, FractionalSeconds::included},
        {u"26-12-14T09:15:21Z"_s, FractionalSeconds::included},
        {u"2026-1-14T09:15:21Z"_s, FractionalSeconds::included},
        {u" 2026-12-14T09:15:21Z"_s, FractionalSeconds::included},
        {u"2026-12-14T09:15:21Z "_s, FractionalSeconds::included},
        {u"2026-12-14T09:15:21ZZ"_s, FractionalSeconds::included},
        {u"٢٠٢٦-12-14T09:15:21Z"_s, FractionalSeconds::included},
        {QString(), FractionalSeconds::included},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(Iso8601::parse(c.text, c.fraction));
    }
}

TEST(Iso8601Test, FormatsInUtcWithZ)
{
    const QDateTime moment = utc(2026, 12, 14, 9, 15, 21, 123);
    EXPECT_EQ(Iso8601::format(moment, FractionalSeconds::excluded), u"2026-12-14T09:15:21Z"_s);
    EXPECT_EQ(Iso8601::format(moment, FractionalSeconds::included), u"2026-12-14T09:15:21.123Z"_s);
    // The fraction is written with three digits even when it is zero, and the other fields are
    // padded as well.
    EXPECT_EQ(Iso8601::format(utc(2026, 1, 2, 3, 4, 5), FractionalSeconds::included),
        u"2026-01-02T03:04:05.000Z"_s);
    // The fraction is dropped, never rounded up into the next second.
    EXPECT_EQ(Iso8601::format(utc(2026, 12, 31, 23, 59, 59, 999), FractionalSeconds::excluded),
        u"2026-12-31T23:59:59Z"_s);
    // The offset is 3600 seconds, so 10:15:21 here is 09:15:21 in UTC; writing the local fields
    // with a Z would be an hour off.
    const QDateTime offset(QDate(2026, 12, 14), QTime(10, 15, 21), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(Iso8601::format(offset, FractionalSeconds::excluded), u"2026-12-14T09:15:21Z"_s);
    // An invalid date-time gives empty text, which parse in turn refuses.
    EXPECT_EQ(Iso8601::format(QDateTime(), FractionalSeconds::excluded), QString());
}

TEST(Iso8601Test, RoundTripsWholeSecondsAndLosesTheFractionWithoutIt)
{
    const QDateTime whole = utc(2025, 3, 1, 8, 9, 10);
    const QDateTime fractional = utc(2025, 3, 1, 8, 9, 10, 250);
    // Without a fraction to lose, both modes must give back the same moment.
    for (const FractionalSeconds mode :
        {FractionalSeconds::excluded, FractionalSeconds::included}) {
        EXPECT_EQ(Iso8601::parse(Iso8601::format(whole, mode), mode), whole);
    }
    EXPECT_EQ(Iso8601::parse(Iso8601::format(fractional, FractionalSeconds::included),
                  FractionalSeconds::included),
        fractional);
    // The 250 ms are gone once the text is written, so reading it back gives the whole second.
    EXPECT_EQ(Iso8601::parse(Iso8601::format(fractional, FractionalSeconds::excluded),
                  FractionalSeconds::excluded),
        whole);
}

} // namespace
