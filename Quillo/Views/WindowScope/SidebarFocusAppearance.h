#pragma once

class QPainter;
class QRect;
class QWidget;

namespace Quillo {

// The focus ring that a sidebar row, and every other row or button painted by us, draws itself
// (the style draws none for it): a 2-pixel rounded outline in the accent colour inside the row's
// bounds, only while the row has the focus and its window shows keyboard focus (see
// AppFocusScope).
class SidebarFocusAppearance
{
public:
    SidebarFocusAppearance() = delete;

    static bool isVisible(const QWidget &row);
    // Draws the ring over what `painter` has drawn of `row`, when it is visible.
    static void draw(QPainter &painter, const QWidget &row);
    // The ring of `row` inside `bounds`, in the coordinates of `painter`: drawn by a widget under
    // the row where the row leaves no room inside its own bounds.
    static void draw(QPainter &painter, const QWidget &row, const QRect &bounds);
};

} // namespace Quillo
