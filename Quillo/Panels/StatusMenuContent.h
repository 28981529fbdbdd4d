#pragma once

#include "Audio/SystemAudioBehavior.h"
#include "Dictation/StatusMenuState.h"
#include "Localization/InterfaceLanguage.h"
#include "Platform/AudioInputDevice.h"
#include "Shortcuts/ActionShortcuts.h"
#include "TextProcessing/TranslationTargetLanguage.h"
#include "TextProcessing/WritingStylePreferences.h"

#include <QFontMetricsF>
#include <QList>
#include <QString>

#include <optional>

namespace Quillo {

class AppModel;
class AudioInputDeviceManaging;
class DictationController;

// Everything the status menu shows. The menu is rewritten only when a new snapshot differs from
// the last one, so the many announcements of the model and of the dictation's state (the audio
// level among them) cost one snapshot and one comparison each.
struct StatusMenuContent
{
    StatusMenuState state;
    InterfaceLanguage interfaceLanguage {};
    WritingStylePreferences styles;
    TranslationTargetLanguage language {};
    SystemAudioBehavior systemAudio = SystemAudioBehavior::mute;
    ActionShortcuts shortcuts;
    bool editable = false;
    QList<AudioInputDevice> devices;
    // None is the system default.
    std::optional<QString> selectedUID;
    // The selected device's name, or the localized system default.
    QString deviceName;

    static StatusMenuContent of(const AppModel &model, const DictationController &dictation,
        const AudioInputDeviceManaging &inputDevices);

    bool operator==(const StatusMenuContent &) const = default;
};

// What choosing a row does.
struct StatusMenuCommand
{
    enum class Kind {
        openHome,
        openHistory,
        openStyles,
        openSettings,
        quit,
        recording,
        selectStyle,
        selectLanguage,
        selectSystemAudio,
        selectMicrophone,
    };

    Kind kind = Kind::openHome;
    // With `recording`.
    std::optional<StatusMenuAction> recordingAction;
    // With the choices: the style id, language code, behaviour or device UID the row carries;
    // none for the system-default microphone.
    std::optional<QString> value;

    bool operator==(const StatusMenuCommand &) const = default;
};

// One row of the status menu or of one of its submenus, as the renderer shows it.
struct StatusMenuRow
{
    enum class Kind { item, separator };

    Kind kind = Kind::item;
    // Fixed, never localized: how tests and the renderer find a row.
    QString identifier;
    QString title;
    // Shown right-aligned after the title: a shortcut or the current value of a summary row.
    QString hint;
    // What the accessibility bus reads: the title and its spoken shortcut or full value, a
    // style's or device's name as written, a language's display name.
    QString accessibleLabel;
    bool enabled = true;
    // None: the row carries no check mark.
    std::optional<bool> checked;
    std::optional<StatusMenuCommand> command;
    // A summary or group row's submenu.
    QList<StatusMenuRow> submenu;

    static StatusMenuRow separator()
    {
        StatusMenuRow row;
        row.kind = Kind::separator;
        return row;
    }

    bool operator==(const StatusMenuRow &) const = default;
};

// The rows of the status menu for `content`, with localized titles; values are shortened to
// fit the menu's font, `metrics`.
QList<StatusMenuRow> statusMenuRows(const StatusMenuContent &content, const QFontMetricsF &metrics);

// Where the status menu's right-aligned hints and values end, measured from the start of the
// titles in `metrics`: the widest title of the recording, summary, settings and quit rows, 16
// points, and the widest hint or value of the recording and summary rows; never below 196 points.
qreal statusMenuRightEdge(const QList<StatusMenuRow> &rows, const QFontMetricsF &metrics);

// The identifier of the row a key chord of the open menu performs: Ctrl+"," the settings,
// Ctrl+"q" quitting; none for anything else (Shift, Alt or Meta held too included).
std::optional<QString> statusMenuShortcutTarget(int key, Qt::KeyboardModifiers modifiers);

} // namespace Quillo
