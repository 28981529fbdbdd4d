/*
 * Reads and writes date-times by fixed positions, without a locale or a format string. parse()
 * moves one Cursor over the text from left to right, so the fields must be asked for in the order
 * they are written, and the first mismatch ends the attempt. Digits are only gathered on the way;
 * the ranges of date and time are checked together at the end, those of the zone in zoneOffset().
 */
#include "Support/Iso8601.h"

#include <QDate>
#include <QTime>

namespace Quillo::Iso8601 {
namespace {

bool isDigit(QChar c)
{
    // ASCII only: QChar::isDigit would take other scripts' digits too.
    return c >= u'0' && c <= u'9';
}

// A position in text it doesn't own: the viewed characters must outlive it. A failed number() may
// leave the position after the digits it took, so there is no retrying from there.
class Cursor
{
public:
    explicit Cursor(QStringView text) : text(text) { }

    // Exactly `count` ASCII digits.
    std::optional<int> number(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (position >= text.size() || !isDigit(text[position]))
                return std::nullopt;
            value = value * 10 + (text[position].unicode() - u'0');
            ++position;
        }
        return value;
    }

    // Moves only on a match, which lets zoneOffset() try one sign after the other.
    bool skip(char16_t expected)
    {
        if (position < text.size() && text[position] == expected) {
            ++position;
            return true;
        }
        return false;
    }

    bool peek(char16_t expected) const
    {
        return position < text.size() && text[position] == expected;
    }

    // One or more digits; the milliseconds they give, further digits dropped.
    std::optional<int> fractionInMilliseconds()
    {
        int milliseconds = 0;
        int count = 0;
        while (position < text.size() && isDigit(text[position])) {
            // Digits past the third are passed over but still counted, so ".1239" gives 123 and
            // the padding below is skipped.
            if (count < 3)
                milliseconds = milliseconds * 10 + (text[position].unicode() - u'0');
            ++count;
            ++position;
        }
        if (count == 0)
            return std::nullopt;
        // Scales a short fraction: ".5" has gathered 5 and becomes 500, ".05" has gathered 5 from
        // two digits and becomes 50.
        for (int i = count; i < 3; ++i)
            milliseconds *= 10;
        return milliseconds;
    }

    bool atEnd() const { return position == text.size(); }

private:
    QStringView text;
    qsizetype position = 0;
};

// Seconds east of UTC of "Z", "+HH:MM" or "-HH:MM".
std::optional<int> zoneOffset(Cursor &cursor)
{
    if (cursor.skip(u'Z'))
        return 0;
    int sign = 0;
    if (cursor.skip(u'+'))
        sign = 1;
    else if (cursor.skip(u'-'))
        sign = -1;
    else
        return std::nullopt;
    const auto hours = cursor.number(2);
    if (!hours || *hours > 23 || !cursor.skip(u':'))
        return std::nullopt;
    const auto minutes = cursor.number(2);
    if (!minutes || *minutes > 59)
        return std::nullopt;
    // The sign covers the minutes too: "-05:30" is -(18000 + 1800) = -19800.
    return sign * (*hours * 3600 + *minutes * 60);
}

} // namespace

std::optional<QDateTime> parse(QStringView text, FractionalSeconds fractionalSeconds)
{
    Cursor cursor(text);
    const auto year = cursor.number(4);
    if (!year || !cursor.skip(u'-'))
        return std::nullopt;
    const auto month = cursor.number(2);
    if (!month || !cursor.skip(u'-'))
        return std::nullopt;
    const auto day = cursor.number(2);
    if (!day || !cursor.skip(u'T'))
        return std::nullopt;
    const auto hour = cursor.number(2);
    if (!hour || !cursor.skip(u':'))
        return std::nullopt;
    const auto minute = cursor.number(2);
    if (!minute || !cursor.skip(u':'))
        return std::nullopt;
    const auto second = cursor.number(2);
    if (!second)
        return std::nullopt;

    int milliseconds = 0;
    if (cursor.peek(u'.')) {
        if (fractionalSeconds == FractionalSeconds::excluded)
            return std::nullopt;
        cursor.skip(u'.');
        const auto fraction = cursor.fractionInMilliseconds();
        if (!fraction)
            return std::nullopt;
        milliseconds = *fraction;
    }

    const auto offset = zoneOffset(cursor);
    if (!offset || !cursor.atEnd())
        return std::nullopt;

    // QDate and QTime refuse 30 February, hour 24, minute 60 and second 60 (and year 0).
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second, milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Local time is ahead of UTC by the offset, so it is subtracted: 00:15 at "+01:00" becomes
    // 23:15 of the day before.
    return QDateTime(date, time, Qt::UTC).addSecs(-*offset);
}

QString format(const QDateTime &moment, FractionalSeconds fractionalSeconds)
{
    if (!moment.isValid())
        return {};
    const QDateTime utc = moment.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // Checked after the conversion, which can change the year: 9999-12-31T23:30 at an offset of
    // -01:00 falls in the year 10000 in UTC and gives an empty string.
    if (date.year() < 1 || date.year() > 9999)
        return {};
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(),
        date.day(), time.hour(), time.minute(), time.second());
    if (fractionalSeconds == FractionalSeconds::included)
        text += QString::asprintf(".%03d", time.msec());
    return text + u'Z';
}

} // namespace Quillo::Iso8601
