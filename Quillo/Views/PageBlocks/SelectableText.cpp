/*
 * Sets a label up for selection by mouse and keyboard, and draws the focus ring over what QLabel
 * paints.
 */
#include "Views/PageBlocks/SelectableText.h"

#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QPainter>

namespace Quillo {

SelectableText::SelectableText(QWidget *parent) : QLabel(parent)
{
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Must follow the interaction flags, since QLabel changes the focus policy when they are set.
    setFocusPolicy(Qt::StrongFocus);
    // Room for the ring around the text.
    setContentsMargins(6, 3, 6, 3);
}

void SelectableText::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    SidebarFocusAppearance::draw(painter, *this);
}

} // namespace Quillo
