#pragma once

#include "Shortcuts/ShortcutAction.h"
#include "Views/PageBlocks/NextTurnRefresh.h"
#include "Views/PageBlocks/ParkedFocus.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Quillo {

class AppModel;
class KeyEventTranslating;
class QuilloTextLabel;
class ShortcutRecorderButton;
struct ShortcutSettingsContent;
struct ShortcutSettingsEntry;
struct ShortcutSettingsRow;

// The shortcuts pane of the settings: each available action with what it does and a recorder
// per shortcut, to record over, remove or add one, and a reset to the defaults. It shows the
// model's shortcuts and changes them only through its commands; while a recorder records, the
// model keeps the global shortcuts paused. Its one state of its own is the action being given a
// further shortcut. Every change of the model and of the interface language is applied to the
// controls shown, each action's row and each shortcut's recorder kept by identity, so the control
// the user is on keeps the focus, also while a dictation disables it.
class ShortcutSettingsView final : public QWidget
{
    Q_OBJECT

public:
    ShortcutSettingsView(AppModel &model, KeyEventTranslating &keys, QWidget *parent = nullptr);

    std::optional<ShortcutAction> addingAction() const { return adding; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // One shortcut of an action: its recorder, the button that removes it and its conflict.
    struct EntryControls
    {
        QWidget *box;
        ShortcutRecorderButton *recorder;
        QToolButton *remove;
        QuilloTextLabel *warning;
    };
    // An action's row, made once and then given each new content.
    struct RowControls
    {
        QWidget *box;
        QWidget *separator;
        QLabel *title;
        QLabel *description;
        QLabel *comingSoon;
        QLabel *availability;
        QVBoxLayout *list;
        QList<EntryControls> entries;
        QLabel *unassigned;
        QPointer<ShortcutRecorderButton> addingRecorder;
        QPushButton *add;
    };

    void refresh();
    RowControls makeRow(ShortcutAction action);
    void showRow(RowControls &controls, const ShortcutSettingsRow &row, bool editable);
    EntryControls makeEntry(ShortcutAction action, qsizetype index, QWidget *parent);
    void showEntry(EntryControls &controls, const ShortcutSettingsEntry &entry,
        const QString &actionTitle, bool editable);
    void placeInTabOrder(const ShortcutSettingsContent &pane);
    ShortcutRecorderButton *makeRecorder(
        ShortcutAction action, std::optional<qsizetype> index, QWidget *parent);
    void startAdding(ShortcutAction action);

    AppModel &model;
    KeyEventTranslating &keys;
    std::optional<ShortcutAction> adding;
    QVBoxLayout *column;
    QuilloTextLabel *heading;
    QPushButton *reset;
    QVBoxLayout *rowList;
    std::map<ShortcutAction, RowControls> rows;
    QLabel *fnTiming;
    QuilloTextLabel *escapeHint;
    ParkedFocus parkedFocus {*this};
    // A recorder may be telling what it recorded while the model publishes the result: it is
    // given the result once it is done, on the next turn of the event loop.
    NextTurnRefresh nextRefresh {*this, [this] { refresh(); }};
};

} // namespace Quillo
