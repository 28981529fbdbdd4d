#pragma once

#include "History/HistoryRetention.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>

namespace Quillo {

class Clock;
class TranscriptionRecord;

using HistoryRecords = QList<std::shared_ptr<TranscriptionRecord>>;

// The user's own calendar at one moment: the time zone that decides where a day begins and the
// system locale that writes dates and times (not the interface language's).
struct HistoryCalendar
{
    QDateTime now;
    QTimeZone timeZone;
    QLocale locale;

    // The user's calendar at `clock`'s present moment.
    static HistoryCalendar current(const Clock &clock);
};

// The store's playback: the entry whose recording plays, and the one whose recording is on its
// way to be played.
struct HistoryPlayback
{
    std::optional<QUuid> playingRecordID;
    std::optional<QUuid> loadingRecordID;
};

// What the recording of one entry is doing.
enum class HistoryRowPlayback { idle, loading, playing };

// What the history page reads of the store, with the search typed into it.
struct HistoryPageState
{
    HistoryRecords records;
    std::optional<QString> errorMessage;
    HistoryRetention retention = HistoryRetention::thirtyDays;
    bool hasLoadedRetention = false;
    // The history was read at least once (HistoryStore::hasLoadedRecords).
    bool hasLoadedRecords = false;
    bool isCloudBacked = false;
    HistoryPlayback playback;
    QString searchText;
};

// Where the history lives and for how long; a cloud-backed one opens the account's settings.
struct HistoryBanner
{
    QString title;
    QString detail;
    QString capsule;
    bool opensSettings = false;

    bool operator==(const HistoryBanner &) const = default;
};

struct HistoryEmptyState
{
    QString symbol;
    QString title;
    QString message;

    bool operator==(const HistoryEmptyState &) const = default;
};

struct HistoryPageRow
{
    std::shared_ptr<TranscriptionRecord> record;
    HistoryRowPlayback playback = HistoryRowPlayback::idle;
    // Every row of a section but its first.
    bool hasDivider = false;
};

// One day of records; its title is written when shown (HistoryCalendarTexts::dayTitle).
struct HistoryDaySection
{
    QDate date;
    QList<HistoryPageRow> rows;
};

// Everything the history page shows, derived anew from the store's state on every change: the
// count of all records, the banner, the error line, and either the day sections of the records
// the search keeps (newest day first) or the empty state. An error with no records and no search,
// before the history was ever read, says the history could not be loaded, and counts nothing; a
// history read empty keeps saying it is empty (or off) beside a later error.
struct HistoryPageContent
{
    // Empty while the history could not be loaded.
    QString countText;
    // Clearing needs records, filtered or not.
    bool canClear = false;
    std::optional<QString> errorMessage;
    HistoryBanner banner;
    bool showsSearchClear = false;
    std::optional<HistoryEmptyState> emptyState;
    QList<HistoryDaySection> sections;

    static HistoryPageContent make(const HistoryPageState &state, const HistoryCalendar &calendar);
};

// The records whose text, or source application, contains the search trimmed of white space,
// case-insensitively but not ignoring diacritics, in `locale`'s case rules; all of them for an
// empty search. The store's order is kept.
HistoryRecords filteredHistoryRecords(
    const HistoryRecords &records, const QString &searchText, const QLocale &locale);

// The records grouped by the calendar day they were made on, newest day first, each day's
// records in the given order.
QList<HistoryDaySection> historyDaySections(const HistoryRecords &records,
    const HistoryPlayback &playback, const HistoryCalendar &calendar);

// "history.today", "history.yesterday", or the date with year, abbreviated month and day in the
// calendar's locale ("Mar 4, 2025").
QString historyDayTitle(const QDate &day, const HistoryCalendar &calendar);

class HistoryDateFormat;
class ShortTimeFormat;

// Writes what a calendar shows of records: the titles of their days and their times of day, in
// the calendar's locale and time zone. Each format is opened when first used: opening one costs
// far more than writing with it, so one serves a whole list.
class HistoryCalendarTexts
{
public:
    explicit HistoryCalendarTexts(HistoryCalendar calendar);
    ~HistoryCalendarTexts();
    HistoryCalendarTexts(const HistoryCalendarTexts &) = delete;
    HistoryCalendarTexts &operator=(const HistoryCalendarTexts &) = delete;

    // "history.today", "history.yesterday", or the date with year, abbreviated month and day
    // ("Mar 4, 2025").
    QString dayTitle(const QDate &day) const;
    // The time of day in the locale's short time style ("14:05", "2:05 PM").
    QString time(const TranscriptionRecord &record) const;
    // Writes as texts made for `calendar` would: same zone, locale and day.
    bool writesFor(const HistoryCalendar &calendar) const;

private:
    HistoryCalendar calendar;
    QDate today;
    mutable std::unique_ptr<const HistoryDateFormat> dateFormat;
    mutable std::unique_ptr<const ShortTimeFormat> timeFormat;
};

// "history.count.one" or "history.count.other" with `count` in the interface language's digits.
QString historyCountText(qsizetype count);

} // namespace Quillo
