#pragma once

class QVBoxLayout;
class QWidget;

namespace Quillo {

// Lays `page` out as every page of the main window is: one column at most 1,100 wide inside
// margins of 32, its blocks 26 apart. Returns the column's layout, whose widget is the parent of
// the blocks.
QVBoxLayout *makeMainPageColumn(QWidget &page);

} // namespace Quillo
