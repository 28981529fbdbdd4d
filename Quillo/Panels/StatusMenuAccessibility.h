#pragma once

class QAction;
class QString;

namespace Quillo {

// The rows of the status menu read on the accessibility bus as their own labels ("Start
// Dictation: Right Ctrl", a style's name as written, a language's display name) rather than as
// the text they are drawn from, a title and a tab-separated far text.
namespace StatusMenuAccessibility {

// Gives `row` the accessible name `label`; installs the menu rows' accessible interface on
// first use.
void setLabel(QAction &row, const QString &label);

} // namespace StatusMenuAccessibility

} // namespace Quillo
