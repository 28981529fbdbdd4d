/*
 * Turns a snapshot of the app's state into the texts, tiles, shortcut blocks and recent rows of
 * the home page, without touching widgets. make() puts the parts together, using homeInstruction()
 * for the subtitle and isReady() for each tile; the texts are localized at the time of the call.
 */
#include "MainWindow/HomePage/HomePageContent.h"

#include "History/TranscriptionRecord.h"
#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

// Only an explicit grant makes the microphone ready; an unknown permission counts as missing, just
// like a refused one.
bool isReady(HomeReadinessRequirement requirement, const HomePageState &state)
{
    switch (requirement) {
    case HomeReadinessRequirement::accessibility:
        return state.accessibilityGranted;
    case HomeReadinessRequirement::microphone:
        return state.microphonePermission == MicrophonePermission::granted;
    }
    Q_UNREACHABLE();
}

QString homeInstruction(const ActionShortcuts &shortcuts, bool pressAndHoldEnabled)
{
    // With no dictation shortcut assigned, the instruction is formatted with an empty string, as
    // first() must not be called on an empty list.
    const QString shortcut
        = shortcuts.dictation.isEmpty() ? QString() : shortcuts.dictation.first().displayText();
    return L10n::format(
        pressAndHoldEnabled ? u"home.instruction.combined" : u"home.instruction.toggle",
        {shortcut});
}

HomePageContent HomePageContent::make(const HomePageState &state, const HistoryCalendarTexts &times)
{
    HomePageContent content;
    content.title = L10n::string(u"brand.slogan");
    content.instruction = homeInstruction(state.shortcuts, state.pressAndHoldEnabled);
    content.tiles = {
        {HomeReadinessRequirement::accessibility, u"accessibility"_s,
            L10n::string(u"permission.accessibility.title"),
            L10n::string(u"permission.accessibility.detail"),
            isReady(HomeReadinessRequirement::accessibility, state)},
        {HomeReadinessRequirement::microphone, u"mic.fill"_s,
            L10n::string(u"permission.microphone.title"),
            L10n::string(u"permission.microphone.detail"),
            isReady(HomeReadinessRequirement::microphone, state)},
    };
    // The destination is passed on only while a tile is not ready, so the button cannot outlast
    // the last missing permission.
    if (std::any_of(content.tiles.cbegin(), content.tiles.cend(),
            [](const HomeReadinessTile &tile) { return !tile.ready; }))
        content.goToSettings = state.firstMissingRequirement;

    for (const ShortcutAction action : availableActions(state.askAnythingEnabled)) {
        HomeShortcutBlock block {action, Quillo::title(action),
            action == ShortcutAction::askAnything
                ? L10n::string(u"shortcuts.coming_soon")
                : shortcutDescription(action, state.pressAndHoldEnabled, state.askAnythingEnabled),
            state.shortcuts.shortcuts(action)};
        content.shortcutBlocks.append(block);
    }

    // mid() clamps to the list, so two records give two rows. The first recentCount records are
    // taken as they come, so the list has to arrive newest first.
    for (const auto &record : state.records.mid(0, recentCount)) {
        HomeRecentRow row;
        row.record = record;
        row.time = times.time(*record);
        // Also sets the row's failure flag through the pointer, which the view uses to colour the
        // caption.
        row.translationCaption = historyTranslationCaption(*record, &row.translationFailed);
        row.text = HistoryRecordTextPresentation::of(*record);
        row.isRightToLeft = record->isRightToLeft();
        // Read before the append: the list is still empty for the first row, which therefore gets
        // no divider.
        row.hasDivider = !content.recent.isEmpty();
        content.recent.append(row);
    }
    return content;
}

} // namespace Quillo
