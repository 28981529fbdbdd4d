#pragma once

#include "Views/PageBlocks/ParkedFocus.h"

#include <QPointer>
#include <QScrollArea>

class QLabel;
class QVBoxLayout;

namespace Quillo {

class AppModel;
class QuilloTextLabel;
class TranslationLanguageButton;
class TranslationLanguagePicker;

// The translation page: the language translation sessions translate into, chosen from a
// searchable list under its button; what translation does; the translation shortcuts as key
// caps. It changes nothing itself but through the model's commands, and shows what the model
// publishes on its widgets in place, so the focus and the scroll position survive every change and
// a change of the interface language. While the model refuses changes its language button is
// disabled and a lock line says why.
class TranslationView final : public QScrollArea
{
    Q_OBJECT

public:
    explicit TranslationView(AppModel &model, QWidget *parent = nullptr);

    // The open list of languages; none while it is closed.
    TranslationLanguagePicker *languagePicker() const;
    void openLanguagePicker();

Q_SIGNALS:
    // The shortcut settings are wanted.
    void shortcutSettingsRequested();

private:
    // Shows what the model publishes on the existing widgets.
    void refresh();
    QWidget *makeTargetCard(QWidget *parent);
    QWidget *makeExplanationCard(QWidget *parent);
    QWidget *makeShortcutCard(QWidget *parent);
    void showShortcuts();

    AppModel &model;
    ParkedFocus parkedFocus {*this};
    TranslationLanguageButton *languageButton = nullptr;
    QLabel *explanation = nullptr;
    QVBoxLayout *shortcutStack = nullptr;
    QLabel *unassigned = nullptr;
    QList<QWidget *> keyCaps;
    QLabel *shortcutHelp = nullptr;
    QuilloTextLabel *busyLine = nullptr;
    QPointer<TranslationLanguagePicker> picker;
};

} // namespace Quillo
