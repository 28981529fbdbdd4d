#pragma once

#include "Dictation/DictationPermissionAccess.h"
#include "History/HistoryPage/HistoryPageContent.h"
#include "History/HistoryPage/HistoryRecordTextPresentation.h"
#include "History/HistoryPage/HistoryRowContent.h"
#include "Settings/SettingsDestination.h"
#include "Shortcuts/ActionShortcuts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Quillo {

// The permissions dictation needs, in the order of their tiles.
enum class HomeReadinessRequirement { accessibility, microphone };

// What the home page reads of the model and the history store.
struct HomePageState
{
    bool accessibilityGranted = false;
    MicrophonePermission microphonePermission = MicrophonePermission::unknown;
    std::optional<SettingsDestination> firstMissingRequirement;
    ActionShortcuts shortcuts;
    bool pressAndHoldEnabled = false;
    bool askAnythingEnabled = false;
    HistoryRecords records;
};

struct HomeReadinessTile
{
    HomeReadinessRequirement requirement;
    QString icon;
    QString title;
    QString detail;
    bool ready = false;

    bool operator==(const HomeReadinessTile &) const = default;
};

// One action of the shortcuts card: its title, what it does, and its shortcuts in stored order.
struct HomeShortcutBlock
{
    ShortcutAction action;
    QString title;
    QString detail;
    QList<GlobalShortcut> shortcuts;

    bool operator==(const HomeShortcutBlock &) const = default;
};

// One of the newest entries: its time, its translation caption, and its text in at most two
// lines.
struct HomeRecentRow
{
    std::shared_ptr<const TranscriptionRecord> record;
    QString time;
    std::optional<HistoryRowLabel> translationCaption;
    bool translationFailed = false;
    HistoryRecordTextPresentation text;
    bool isRightToLeft = false;
    // Every row but the first.
    bool hasDivider = false;

    bool operator==(const HomeRecentRow &) const = default;
};

// Everything the home page shows, from the model's published values and the history store's
// records: whether dictation can work, which shortcuts start it, what was dictated last.
struct HomePageContent
{
    static constexpr qsizetype recentCount = 3;

    QString title;
    QString instruction;
    QList<HomeReadinessTile> tiles;
    // Where "home.go_to_settings" leads; none while every permission is granted, and then the
    // button is not shown.
    std::optional<SettingsDestination> goToSettings;
    QList<HomeShortcutBlock> shortcutBlocks;
    // The newest records; the recent-history section is shown only when there are some.
    QList<HomeRecentRow> recent;

    // The recent rows' times are written by `times`.
    static HomePageContent make(const HomePageState &state, const HistoryCalendarTexts &times);
};

bool isReady(HomeReadinessRequirement requirement, const HomePageState &state);

// The home page's subtitle: "home.instruction.combined" with press-and-hold, else
// "home.instruction.toggle", naming the first dictation shortcut.
QString homeInstruction(const ActionShortcuts &shortcuts, bool pressAndHoldEnabled);

} // namespace Quillo
