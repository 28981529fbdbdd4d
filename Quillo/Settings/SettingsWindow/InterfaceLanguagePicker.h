#pragma once

#include "Localization/InterfaceLanguage.h"
#include "Views/PageBlocks/PopoverSurface.h"

#include <map>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace Quillo {

class InterfaceLanguagePickerRow;

// The interface-language popover, 420 by 480: a search field over the list of every language,
// the selected one checked; typing narrows the list at once, and a query that matches nothing
// shows a line that says so. Choosing a row reports the language; the popover does not
// close by itself. Its search starts empty each time one is made.
class InterfaceLanguagePicker final : public PopoverSurface
{
    Q_OBJECT

public:
    InterfaceLanguagePicker(InterfaceLanguage selected, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return search; }
    // Moves the checkmark to `selected`.
    void setSelected(InterfaceLanguage selected);
    // The languages listed, in order.
    QList<InterfaceLanguage> listedLanguages() const;

Q_SIGNALS:
    void languageChosen(InterfaceLanguage language);

private:
    // Texts and names in the interface language in force, the list narrowed by them.
    void localize();
    void filter();

    QLineEdit *search;
    QScrollArea *list;
    QLabel *noMatch;
    std::map<InterfaceLanguage, InterfaceLanguagePickerRow *> rows;
};

} // namespace Quillo
