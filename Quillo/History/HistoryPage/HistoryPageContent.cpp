/*
 * Turns the history's state into what the page shows: count, banner, and either day sections or an
 * empty state. `HistoryPageContent::make` filters the records by the search text and groups what
 * remains by calendar day in the calendar's time zone. `HistoryCalendarTexts` writes day titles
 * and times, creating its formatters on first use and keeping them, and `writesFor` tells whether
 * an instance still suits a newer calendar.
 */
#include "History/HistoryPage/HistoryPageContent.h"

#include "History/HistoryPage/ShortTimeFormat.h"

#include "History/TranscriptionRecord.h"
#include "Localization/L10n.h"
#include "Support/Clock.h"
#include "Support/Unicode.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <QHash>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Points into the string's own UTF-16 buffer, so it is valid only while `text` lives unchanged.
const UChar *icuText(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

} // namespace

// Writes instants in `locale`'s own pattern for the fields of a skeleton (ICU's date-time pattern
// skeletons), as a clock in `timeZone` shows them. Opening one costs far more than formatting
// with it: one serves a whole list.
class HistoryDateFormat
{
public:
    HistoryDateFormat(const QString &skeleton, const QLocale &locale, const QTimeZone &timeZone)
        : locale(locale), timeZone(timeZone)
    {
        const QByteArray localeID = locale.name().toUtf8();
        // ICU calls do nothing once `status` holds a failure, so one check at the end covers the
        // whole chain. A pattern longer than 64 units is such a failure too and leaves `format`
        // null.
        UErrorCode status = U_ZERO_ERROR;
        UDateTimePatternGenerator *generator = udatpg_open(localeID.constData(), &status);
        std::array<UChar, 64> pattern {};
        const int32_t patternLength = udatpg_getBestPattern(generator, icuText(skeleton),
            int32_t(skeleton.size()), pattern.data(), int32_t(pattern.size()), &status);
        udatpg_close(generator);
        const QString zone = QString::fromUtf8(timeZone.id());
        format = udat_open(UDAT_PATTERN, UDAT_PATTERN, localeID.constData(), icuText(zone),
            int32_t(zone.size()), pattern.data(), patternLength, &status);
        if (U_FAILURE(status)) {
            udat_close(format);
            format = nullptr;
        }
    }
    ~HistoryDateFormat() { udat_close(format); }
    // The object owns its ICU handle; a copy would close it a second time.
    HistoryDateFormat(const HistoryDateFormat &) = delete;
    HistoryDateFormat &operator=(const HistoryDateFormat &) = delete;

    QString operator()(const QDateTime &instant) const
    {
        std::array<UChar, 128> text {};
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = format ? udat_format(format, UDate(instant.toMSecsSinceEpoch()),
                                   text.data(), int32_t(text.size()), nullptr, &status)
                                      : 0;
        // Without a formatter, or for text longer than the buffer, the locale's short format from
        // Qt stands in, so there is still a date to show.
        if (!format || U_FAILURE(status))
            return locale.toString(instant.toTimeZone(timeZone), QLocale::ShortFormat);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.data()), length);
    }

    const QLocale locale;
    const QTimeZone timeZone;

private:
    UDateFormat *format = nullptr;
};

HistoryCalendar HistoryCalendar::current(const Clock &clock)
{
    return {clock.now().toLocalTime(), QTimeZone::systemTimeZone(), QLocale::system()};
}

HistoryRecords filteredHistoryRecords(
    const HistoryRecords &records, const QString &searchText, const QLocale &locale)
{
    // A search of nothing but white space counts as none and keeps every record.
    const QString query = Unicode::trimmed(searchText);
    if (query.isEmpty())
        return records;
    const QString language = QLocale::languageToCode(locale.language());
    // Query and texts are folded by the same language, so they compare alike; the query is folded
    // once for the whole list.
    const QString folded = Unicode::caseFolded(query, language);
    const auto contains
        = [&](const QString &text) { return Unicode::caseFolded(text, language).contains(folded); };
    HistoryRecords kept;
    for (const auto &record : records) {
        if (contains(record->text)
            || (record->sourceApplication && contains(*record->sourceApplication)))
            kept.append(record);
    }
    return kept;
}

QList<HistoryDaySection> historyDaySections(
    const HistoryRecords &records, const HistoryPlayback &playback, const HistoryCalendar &calendar)
{
    QList<HistoryDaySection> sections;
    QHash<QDate, qsizetype> sectionOfDay;
    // The records come newest first, so the day of the last record usually holds the next one:
    // its bounds spare converting every time into the time zone.
    qint64 dayStart = 0;
    qint64 dayEnd = 0;
    qsizetype current = -1;
    for (const auto &record : records) {
        const qint64 instant = record->createdAt.toMSecsSinceEpoch();
        // The bounds include `dayStart` and exclude `dayEnd`. For records from Tuesday 10:00,
        // Tuesday 09:00 and Monday 23:00, the first and third are converted and the second falls
        // within the bounds.
        if (current < 0 || instant < dayStart || instant >= dayEnd) {
            const QDate day = record->createdAt.toTimeZone(calendar.timeZone).date();
            dayStart = day.startOfDay(calendar.timeZone).toMSecsSinceEpoch();
            // The next day's start and not 24 hours on: a day on which the clocks change lasts 23
            // or 25 hours.
            dayEnd = day.addDays(1).startOfDay(calendar.timeZone).toMSecsSinceEpoch();
            const auto found = sectionOfDay.constFind(day);
            if (found == sectionOfDay.cend()) {
                current = sections.size();
                sectionOfDay.insert(day, current);
                sections.append({day, {}});
            } else {
                // A record out of order joins the section its day already has, so no day appears
                // twice.
                current = *found;
            }
        }
        HistoryDaySection &section = sections[current];
        HistoryRowPlayback rowPlayback = HistoryRowPlayback::idle;
        if (playback.playingRecordID == record->id)
            rowPlayback = HistoryRowPlayback::playing;
        else if (playback.loadingRecordID == record->id)
            rowPlayback = HistoryRowPlayback::loading;
        // `isEmpty` is read before the row is added, so a day's first row has no divider.
        section.rows.append({record, rowPlayback, !section.rows.isEmpty()});
    }
    // Puts the newest day first even if the records came out of order. The positions in
    // `sectionOfDay` no longer hold after this.
    std::stable_sort(sections.begin(), sections.end(),
        [](const HistoryDaySection &a, const HistoryDaySection &b) { return a.date > b.date; });
    return sections;
}

// `today` reads the member through `this`, because the parameter of the same name has been moved
// from.
HistoryCalendarTexts::HistoryCalendarTexts(HistoryCalendar calendar)
    : calendar(std::move(calendar))
    , today(this->calendar.now.toTimeZone(this->calendar.timeZone).date())
{ }

// Defined here, where `HistoryDateFormat` is complete, as deleting one requires.
HistoryCalendarTexts::~HistoryCalendarTexts() = default;

QString HistoryCalendarTexts::dayTitle(const QDate &day) const
{
    if (day == today)
        return L10n::string(u"history.today");
    if (day == today.addDays(-1))
        return L10n::string(u"history.yesterday");
    if (!dateFormat)
        dateFormat = std::make_unique<const HistoryDateFormat>(
            u"yMMMd"_s, calendar.locale, QTimeZone::utc());
    // Noon UTC, written by a UTC formatter, keeps the date as given; the calendar's own zone could
    // shift it to a neighbouring day.
    return (*dateFormat)(QDateTime(day, QTime(12, 0), QTimeZone::utc()));
}

QString HistoryCalendarTexts::time(const TranscriptionRecord &record) const
{
    if (!timeFormat)
        timeFormat = std::make_unique<const ShortTimeFormat>(calendar.locale);
    return (*timeFormat)(record.createdAt, calendar.timeZone);
}

// The time of day does not matter: texts made at 09:00 still serve at 17:00, but not after
// midnight, when "today" means another day.
bool HistoryCalendarTexts::writesFor(const HistoryCalendar &other) const
{
    return other.timeZone == calendar.timeZone && other.locale == calendar.locale
        && other.now.toTimeZone(other.timeZone).date() == today;
}

QString historyDayTitle(const QDate &day, const HistoryCalendar &calendar)
{
    return HistoryCalendarTexts(calendar).dayTitle(day);
}

QString historyCountText(qsizetype count)
{
    // Only 1 takes the singular, so 0 takes the other form. The number is written in the locale of
    // the texts, not the system's.
    return L10n::format(count == 1 ? u"history.count.one" : u"history.count.other",
        {QLocale(L10n::localeIdentifier()).toString(qint64(count))});
}

HistoryPageContent HistoryPageContent::make(
    const HistoryPageState &state, const HistoryCalendar &calendar)
{
    HistoryPageContent content;
    // An error with nothing to show, before the history was ever read, means it was not loaded,
    // not that it is empty.
    const bool unavailable = state.errorMessage && !state.hasLoadedRecords
        && state.records.isEmpty() && state.searchText.isEmpty();
    // Counts all records, also while a search hides some of them.
    if (!unavailable)
        content.countText = historyCountText(state.records.size());
    content.canClear = !state.records.isEmpty();
    content.errorMessage = state.errorMessage;
    if (!state.isCloudBacked) {
        content.banner
            = {L10n::string(u"history.local.title"), L10n::string(u"history.local.detail"),
                L10n::string(u"history.retention.forever"), false};
    } else {
        // Until the retention has been loaded, the capsule says so instead of showing the value
        // held in the state.
        content.banner
            = {L10n::string(u"history.cloud.title"), L10n::string(u"history.cloud.detail"),
                state.hasLoadedRetention ? title(state.retention)
                                         : L10n::string(u"history.retention.loading"),
                true};
    }
    content.showsSearchClear = !state.searchText.isEmpty();

    const HistoryRecords filtered
        = filteredHistoryRecords(state.records, state.searchText, calendar.locale);
    // The order decides: `unavailable` comes before the disabled state, which could otherwise hide
    // a failed load, and a search without matches is reported as such even with retention
    // disabled. Records that are still there are listed whatever the retention.
    if (filtered.isEmpty()) {
        if (unavailable)
            content.emptyState
                = {u"exclamationmark.triangle"_s, L10n::string(u"history.unavailable.title"),
                    L10n::string(u"history.unavailable.message")};
        else if (state.retention == HistoryRetention::disabled && state.searchText.isEmpty())
            content.emptyState = {u"clock.arrow.circlepath"_s,
                L10n::string(u"history.disabled.title"), L10n::string(u"history.disabled.message")};
        else if (!state.searchText.isEmpty())
            content.emptyState = {u"magnifyingglass"_s, L10n::string(u"history.search.empty.title"),
                L10n::string(u"history.search.empty.message")};
        else
            content.emptyState = {u"clock.arrow.circlepath"_s, L10n::string(u"history.empty.title"),
                L10n::string(u"history.empty.message")};
        return content;
    }
    content.sections = historyDaySections(filtered, state.playback, calendar);
    return content;
}

} // namespace Quillo
