#pragma once

#include "Shortcuts/ShortcutAction.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace Quillo {

class AppModel;
class KeyEventTranslating;
class ShortcutRecorderButton;

// The shortcuts pane of the settings: each available action with what it does and a recorder
// per shortcut, to record over, remove or add one, and a reset to the defaults. It shows the
// model's shortcuts and changes them only through its commands; while a recorder records, the
// model keeps the global shortcuts paused. Its one state of its own is the action being given a
// further shortcut.
class ShortcutSettingsView final : public QWidget
{
    Q_OBJECT

public:
    ShortcutSettingsView(AppModel &model, KeyEventTranslating &keys, QWidget *parent = nullptr);

    std::optional<ShortcutAction> addingAction() const { return adding; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    QWidget *makeContent();
    ShortcutRecorderButton *makeRecorder(
        ShortcutAction action, std::optional<qsizetype> index, QWidget *parent);
    void startAdding(ShortcutAction action);

    AppModel &model;
    KeyEventTranslating &keys;
    std::optional<ShortcutAction> adding;
    QVBoxLayout *column;
    QPointer<QWidget> content;
    bool refreshScheduled = false;
};

} // namespace Quillo
