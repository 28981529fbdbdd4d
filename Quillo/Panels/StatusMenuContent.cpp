/*
 * Builds the status menu as plain data, apart from any widget. StatusMenuContent::of() copies the
 * model, dictation and microphone state into a comparable snapshot, and statusMenuRows() turns
 * that snapshot into rows, with the helpers above it filling the submenus. A row does nothing
 * itself: it carries a command for whoever shows the menu to carry out. Fixed identifiers tie the
 * parts together, since statusMenuRightEdge() picks the rows to measure by them and
 * statusMenuShortcutTarget() answers with them, so renaming one means changing it in each place.
 */
#include "Panels/StatusMenuContent.h"

#include "App/AppModel.h"
#include "Audio/AudioInputDeviceManaging.h"
#include "Dictation/DictationController.h"
#include "Localization/L10n.h"
#include "Panels/StatusMenuTexts.h"
#include "Support/RawValue.h"

#include <QKeySequence>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using Kind = StatusMenuCommand::Kind;

// Position in allStyles() before which styleRows() puts a separator: indexes 0 to 3 stand above
// it. With four styles or fewer the index is not reached and no separator is added there.
constexpr int firstCustomStyleIndex = 4;
// Paired by index with the snapshot's `state.items`, so the order here has to match the order of
// those items.
constexpr std::array<ShortcutAction, 2> recordingRowActions {
    ShortcutAction::dictation, ShortcutAction::translation};
constexpr std::array<SystemAudioBehavior, 3> systemAudioBehaviors {
    SystemAudioBehavior::unchanged, SystemAudioBehavior::duck, SystemAudioBehavior::mute};
// The index of a label is the group number passed to languagesInGroup(), so labels and groups have
// to stay in step.
const std::array<QString, 4> languageGroupLabels {u"A–F"_s, u"G–L"_s, u"M–R"_s, u"S–Z"_s};

StatusMenuRow commandRow(const QString &identifier, const QString &title, Kind kind)
{
    StatusMenuRow row;
    row.identifier = identifier;
    row.title = title;
    row.accessibleLabel = title;
    row.command = StatusMenuCommand {kind, {}, {}};
    return row;
}

// `title` is shown with its whitespace collapsed and read as it is.
StatusMenuRow choiceRow(const QString &identifier, const QString &title, Kind kind,
    std::optional<QString> value, bool checked, bool enabled)
{
    StatusMenuRow row;
    row.identifier = identifier;
    row.title = collapsedMenuText(title);
    row.accessibleLabel = title;
    row.checked = checked;
    row.enabled = enabled;
    row.command = StatusMenuCommand {kind, {}, std::move(value)};
    return row;
}

// A summary row: its section title and the current value, with the value's submenu.
StatusMenuRow summaryRow(const QString &identifier, const QString &title, const QString &value,
    const QFontMetricsF &metrics, QList<StatusMenuRow> submenu)
{
    StatusMenuRow row;
    row.identifier = identifier;
    row.title = title;
    // Only the visible hint is shortened to fit; the accessible label below keeps the full value.
    // The row gets no command, as its submenu holds the choices.
    row.hint = truncatedMenuValue(value, metrics);
    row.accessibleLabel = title + u": "_s + value;
    row.submenu = std::move(submenu);
    return row;
}

QList<StatusMenuRow> styleRows(const StatusMenuContent &content)
{
    QList<StatusMenuRow> rows;
    const QList<WritingStyle> styles = content.styles.allStyles();
    for (qsizetype index = 0; index < styles.size(); ++index) {
        if (index == firstCustomStyleIndex)
            rows.append(StatusMenuRow::separator());
        // The style's id serves as both the row's identifier and the command's value, so styles
        // with equal titles stay distinct.
        const WritingStyle &style = styles[index];
        rows.append(choiceRow(style.id(), style.title(), Kind::selectStyle, style.id(),
            style.id() == content.styles.selectedID, content.editable));
    }
    rows.append(StatusMenuRow::separator());
    rows.append(commandRow(
        u"manageStyles"_s, L10n::string(u"menu.status.manage_styles"), Kind::openStyles));
    return rows;
}

QList<StatusMenuRow> languageRows(const StatusMenuContent &content)
{
    QList<StatusMenuRow> groups;
    for (int group = 0; group < int(languageGroupLabels.size()); ++group) {
        StatusMenuRow groupRow;
        groupRow.identifier = u"languageGroup."_s + languageGroupLabels[group];
        groupRow.title = languageGroupLabels[group];
        groupRow.accessibleLabel = languageGroupLabels[group];
        const QList<TranslationTargetLanguage> languages = languagesInGroup(group);
        // The group holding the current language is checked too, so the choice can be found before
        // any submenu is opened. Group rows stay enabled when settings cannot be changed; the
        // language rows inside are the ones disabled.
        groupRow.checked = languages.contains(content.language);
        for (const TranslationTargetLanguage language : languages) {
            StatusMenuRow row
                = choiceRow(rawValue(language), isolatedDisplayName(language), Kind::selectLanguage,
                    rawValue(language), language == content.language, content.editable);
            // Replaces the label choiceRow() took from the isolated name, so that the plain
            // display name is read out.
            row.accessibleLabel = displayName(language);
            groupRow.submenu.append(row);
        }
        groups.append(groupRow);
    }
    return groups;
}

QList<StatusMenuRow> systemAudioRows(const StatusMenuContent &content)
{
    QList<StatusMenuRow> rows;
    for (const SystemAudioBehavior behavior : systemAudioBehaviors) {
        // The raw value is identifier, command value and the end of the localization key at once,
        // so a new behaviour needs a matching "settings.system_audio." text, and a
        // "menu.system_audio.summary." one for the summary row.
        rows.append(choiceRow(rawValue(behavior),
            L10n::string(QString(u"settings.system_audio."_s + rawValue(behavior))),
            Kind::selectSystemAudio, rawValue(behavior), behavior == content.systemAudio,
            content.editable));
    }
    return rows;
}

QList<StatusMenuRow> microphoneRows(const StatusMenuContent &content)
{
    // The system default carries no value in its command and is checked when no UID is selected.
    QList<StatusMenuRow> rows {choiceRow(u"systemDefault"_s, L10n::string(u"common.system_default"),
        Kind::selectMicrophone, std::nullopt, !content.selectedUID, content.editable)};
    // Returns early so that the menu does not end in a separator with nothing below it.
    if (content.devices.isEmpty())
        return rows;
    rows.append(StatusMenuRow::separator());
    for (const AudioInputDevice &device : content.devices) {
        // Rows are told apart by UID rather than name, as two devices may share a name.
        rows.append(choiceRow(device.uid, device.name, Kind::selectMicrophone, device.uid,
            content.selectedUID == device.uid, content.editable));
    }
    return rows;
}

// Ctrl and `key` as the interface language's keyboards label them ("Strg+Q" in German).
QString ctrlShortcutText(Qt::Key key)
{
    return L10n::string(u"shortcuts.key.ctrl") + u'+'
        + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

StatusMenuContent StatusMenuContent::of(const AppModel &model,
    const DictationController &dictation, const AudioInputDeviceManaging &inputDevices)
{
    StatusMenuContent content;
    content.state = dictation.statusMenuState();
    const DictationPreferences &preferences = model.preferences();
    content.interfaceLanguage = preferences.interfaceLanguage;
    content.styles = preferences.writingStyles;
    content.language = preferences.translationTargetLanguage;
    content.systemAudio = preferences.systemAudioBehavior;
    content.shortcuts = preferences.shortcuts;
    content.editable = model.canChangeSettings();
    content.devices = inputDevices.devices();
    content.selectedUID = inputDevices.selectedUID();
    // An empty selection matches no device, since a UID never equals an empty optional. That case
    // and a selected device that is not in the list both end at the localized system default name.
    const auto selected = std::ranges::find_if(content.devices,
        [&](const AudioInputDevice &device) { return device.uid == content.selectedUID; });
    content.deviceName = selected != content.devices.end() ? selected->name
                                                           : L10n::string(u"common.system_default");
    return content;
}

QList<StatusMenuRow> statusMenuRows(const StatusMenuContent &content, const QFontMetricsF &metrics)
{
    QList<StatusMenuRow> rows;
    rows.append(commandRow(u"home"_s, L10n::string(u"menu.status.open_home"), Kind::openHome));
    rows.append(StatusMenuRow::separator());
    for (qsizetype index = 0; index < qsizetype(recordingRowActions.size()); ++index) {
        StatusMenuRow row;
        row.identifier = rawValue(recordingRowActions[index]);
        // When the state has fewer items than there are recording rows, the row is still added
        // with its identifier alone, which keeps the number and position of the rows constant.
        if (index < content.state.items.size()) {
            const StatusMenuRecordingItem &item = content.state.items[index];
            const QList<GlobalShortcut> shortcuts
                = content.shortcuts.shortcuts(item.shortcutAction);
            row.title = L10n::string(item.titleKey);
            row.hint = menuHint(shortcuts);
            // The visible hint comes from menuHint() for the whole list, but the label reads out
            // the first shortcut's display text. Without shortcuts the label falls back to the
            // hint.
            row.accessibleLabel = row.title + u": "_s
                + (shortcuts.isEmpty() ? row.hint : shortcuts.first().displayText());
            // An item without an action is shown disabled and gets no command.
            row.enabled = item.action.has_value();
            if (item.action)
                row.command = StatusMenuCommand {Kind::recording, item.action, {}};
        }
        rows.append(row);
    }
    rows.append(StatusMenuRow::separator());
    // The submenu is built from the same snapshot as the summary, so the value shown and the
    // checked choice agree.
    rows.append(summaryRow(u"style"_s, L10n::string(u"writing_style.title"),
        content.styles.style(content.styles.selectedID).title(), metrics, styleRows(content)));
    rows.append(summaryRow(u"language"_s, L10n::string(u"menu.status.translate_to"),
        localizedName(content.language), metrics, languageRows(content)));
    rows.append(
        commandRow(u"history"_s, L10n::string(u"menu.status.show_history"), Kind::openHistory));
    rows.append(StatusMenuRow::separator());
    rows.append(summaryRow(u"systemAudio"_s, L10n::string(u"menu.system_audio.title"),
        L10n::string(QString(u"menu.system_audio.summary."_s + rawValue(content.systemAudio))),
        metrics, systemAudioRows(content)));
    rows.append(summaryRow(u"microphone"_s, L10n::string(u"menu.microphone.title"),
        content.deviceName, metrics, microphoneRows(content)));
    StatusMenuRow settings
        = commandRow(u"settings"_s, L10n::string(u"menu.settings"), Kind::openSettings);
    // This text is display only; the chord itself is recognized in statusMenuShortcutTarget(), and
    // the two have to be changed together. The same holds for the quit row.
    settings.hint = ctrlShortcutText(Qt::Key_Comma);
    settings.accessibleLabel = settings.title + u": "_s + settings.hint;
    rows.append(settings);
    StatusMenuRow quit = commandRow(u"quit"_s, L10n::string(u"menu.quit"), Kind::quit);
    quit.hint = ctrlShortcutText(Qt::Key_Q);
    quit.accessibleLabel = quit.title + u": "_s + quit.hint;
    rows.append(quit);
    return rows;
}

qreal statusMenuRightEdge(const QList<StatusMenuRow> &rows, const QFontMetricsF &metrics)
{
    // The first two have to equal the raw values of `recordingRowActions`, which are those rows'
    // identifiers; a row whose identifier is not found here does not have its hint measured.
    static const QStringList measuredValues {u"dictation"_s, u"translation"_s, u"style"_s,
        u"language"_s, u"systemAudio"_s, u"microphone"_s};
    qreal widestTitle = 0;
    qreal widestValue = 0;
    for (const StatusMenuRow &row : rows) {
        const bool valueMeasured = measuredValues.contains(row.identifier);
        // The settings and quit rows' key hints are not measured.
        if (!valueMeasured && row.identifier != u"settings"_s && row.identifier != u"quit"_s)
            continue;
        // Titles and values are maximized separately, so the two widest may come from different
        // rows: titles of 120 and 80 with values of 30 and 90 give 120 + 16 + 90 = 226. Narrow
        // rows, say 100 + 16 + 40 = 156, are raised to 196.
        widestTitle = std::max(widestTitle, metrics.horizontalAdvance(row.title));
        if (valueMeasured)
            widestValue = std::max(widestValue, metrics.horizontalAdvance(row.hint));
    }
    return std::max(widestTitle + 16 + widestValue, qreal(196));
}

std::optional<QString> statusMenuShortcutTarget(int key, Qt::KeyboardModifiers modifiers)
{
    // Masking drops flags such as the keypad's, so they do not spoil a match. The comparison is
    // then exact: Ctrl+Shift+Q leaves two flags and gives none.
    const Qt::KeyboardModifiers chord = modifiers
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (chord != Qt::ControlModifier)
        return std::nullopt;
    if (key == Qt::Key_Comma)
        return u"settings"_s;
    if (key == Qt::Key_Q)
        return u"quit"_s;
    return std::nullopt;
}

} // namespace Quillo
