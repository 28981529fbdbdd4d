#pragma once

class QWidget;

namespace Quillo {

// Drops a widget a list or a page made and no longer shows: it is hidden at once, so that it
// leaves the screen, the Tab order and the accessibility bus (which hears of it while it is whole),
// and deleted on a later turn of the event loop, outside whatever event is being handled now (a
// focus change, a key, a click, a signal the widget itself sent), so that the accessibility bridge
// and Qt never hold it half destroyed. A widget holding the keyboard focus must have given it up
// first.
void retireWidget(QWidget &widget);

} // namespace Quillo
