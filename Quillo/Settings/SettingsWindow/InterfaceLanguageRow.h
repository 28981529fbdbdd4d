#pragma once

#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace Quillo {

class AppModel;

// The general pane's interface-language row: a title and an explanation beside (or, in a narrow
// pane, above) a button that shows the language in force and opens the language popover next to
// it, on the screen, in either layout direction. A choice applies the language at once and closes
// the popover; a second press of the button or a click outside closes it too. Changing the language
// is allowed during a dictation.
class InterfaceLanguageRow final : public QWidget
{
    Q_OBJECT

public:
    explicit InterfaceLanguageRow(AppModel &model, QWidget *parent = nullptr);

    QPushButton *pickerButton() const { return button; }
    // The open popover; null while it is closed.
    InterfaceLanguagePicker *picker() const { return popover; }

private:
    void togglePicker();

    AppModel &model;
    QPushButton *button;
    QLabel *languageName;
    QPointer<InterfaceLanguagePicker> popover;
};

} // namespace Quillo
