#pragma once

#include <Qt>

class QFrame;
class QWidget;

namespace Quillo {

// A thin line between the parts of a page or pane, across (horizontal) or beside them
// (vertical), in the palette's mid colour.
QFrame *makeDivider(Qt::Orientation orientation, QWidget *parent);

} // namespace Quillo
