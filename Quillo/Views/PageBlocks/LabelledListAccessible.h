#pragma once

class QComboBox;

namespace Quillo {

// Makes screen readers name the pop-up list `list` by its label (its accessible name, or the label
// whose buddy it is) and read what it shows as its value: on this desktop Qt names a pop-up list
// by its value. A list without a label keeps its value as its name.
void nameByItsLabel(QComboBox &list);

} // namespace Quillo
