#pragma once

#include "History/HistoryPage/HistoryPageContent.h"
#include "History/HistoryPage/HistoryRecordTextPresentation.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace Quillo {

class TranscriptionRecord;

// A title with its symbol, as a row's captions and buttons show them.
struct HistoryRowLabel
{
    QString title;
    QString symbol;

    bool operator==(const HistoryRowLabel &) const = default;
};

// What the user can do with one entry, from its actions menu or its context menu. Play and
// pause are what the item said when it was chosen: each acts only on a record in the state it
// was shown in (pause on one that no longer plays does nothing).
enum class HistoryRecordAction { copy, play, pause, retry, remove };

struct HistoryRowMenuItem
{
    HistoryRecordAction action;
    QString title;
    bool isEnabled = true;

    bool operator==(const HistoryRowMenuItem &) const = default;
};

// Everything one row of the history shows, computed from its record: the time, the translation
// caption, the text, the captions line (source application, device, state), the play and retry
// buttons, and the items of its menus. Orange marks a failed translation, a failed record and a
// missing text.
struct HistoryRowContent
{
    QString time;
    std::optional<HistoryRowLabel> translationCaption;
    bool translationFailed = false;
    HistoryRecordTextPresentation text;
    bool isRightToLeft = false;
    // Present whenever the record names one, also when empty.
    std::optional<QString> sourceApplication;
    // Present only when not empty.
    std::optional<QString> deviceName;
    std::optional<HistoryRowLabel> state;
    bool captionsWarn = false;
    // The play or pause button, present only for a record with audio on the server.
    std::optional<HistoryRowLabel> playButton;
    // What the button does: pause while the record plays or its recording is on its way, else
    // play.
    HistoryRecordAction playbackAction = HistoryRecordAction::play;
    // The retry button's title, for a failed record with audio on the server.
    std::optional<QString> retryButton;
    QList<HistoryRowMenuItem> menu;
    // Which record the row shows, for screen readers: its time and the start of its text.
    QString identity;

    // `texts` write the time in the user's own zone and locale, as HistoryCalendar gives them.
    static HistoryRowContent make(const TranscriptionRecord &record, HistoryRowPlayback playback,
        const HistoryCalendarTexts &texts);

    bool operator==(const HistoryRowContent &) const = default;
};

// The translation caption of an entry ("Translated to Arabic"), with its symbol; nothing for an
// entry that is not a translation. `failed` tells whether the translation failed.
std::optional<HistoryRowLabel> historyTranslationCaption(
    const TranscriptionRecord &record, bool *failed);

} // namespace Quillo
