#pragma once

#include "TextProcessing/TranslationTargetLanguage.h"
#include "Views/PageBlocks/ParkedFocus.h"
#include "Views/PageBlocks/PopoverSurface.h"

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace Quillo {

class TranslationLanguageButton;

// The searchable list of the target languages, a popover of the page's language button: a search
// field above a row per language that matches it, the chosen one checked. A click outside or
// Escape closes it; it is made anew, with an empty search, at every opening.
class TranslationLanguagePicker final : public PopoverSurface
{
    Q_OBJECT

public:
    TranslationLanguagePicker(
        TranslationTargetLanguage selected, bool isEnabled, QWidget *parent = nullptr);

    void setLanguagesEnabled(bool enabled);
    // Marks `chosen` as the chosen language, a choice made elsewhere while the list is open.
    void setChosen(TranslationTargetLanguage chosen);
    QLineEdit &searchField() const { return *search; }

Q_SIGNALS:
    // A row was clicked. The picker closes itself afterwards, whatever becomes of the choice.
    void languageChosen(TranslationTargetLanguage language);

private:
    // Texts and names in the interface language in force, the list narrowed by them.
    void localize();
    void filter();

    QLineEdit *search;
    QStackedWidget *body;
    QLabel *empty;
    QList<TranslationLanguageButton *> rows;
    ParkedFocus parkedFocus {*this};
};

} // namespace Quillo
