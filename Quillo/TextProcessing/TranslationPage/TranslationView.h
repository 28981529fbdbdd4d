#pragma once

#include <QPointer>
#include <QScrollArea>

namespace Quillo {

class AppModel;
class TranslationLanguageButton;
class TranslationLanguagePicker;

// The translation page: the language translation sessions translate into, chosen from a
// searchable list under its button; what translation does; the translation shortcuts as key
// caps. It changes nothing itself but through the model's commands, and while the model refuses
// changes its language button is disabled and a lock line says why.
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
    void refresh();
    QWidget *makeTargetCard(QWidget *parent);
    QWidget *makeExplanationCard(QWidget *parent);
    QWidget *makeShortcutCard(QWidget *parent);

    AppModel &model;
    TranslationLanguageButton *languageButton = nullptr;
    QPointer<TranslationLanguagePicker> picker;
};

} // namespace Quillo
