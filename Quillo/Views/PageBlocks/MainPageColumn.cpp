/*
 * Gives a page a layout that holds one widget of limited width, in which the blocks are stacked.
 */
#include "Views/PageBlocks/MainPageColumn.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace Quillo {

QVBoxLayout *makeMainPageColumn(QWidget &page)
{
    constexpr int margin = 32;
    auto *outer = new QHBoxLayout(&page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QWidget(&page);
    // The margins lie inside the holder: 1164 leaves 1100 for the blocks.
    holder->setMaximumWidth(1100 + 2 * margin);
    outer->addWidget(holder);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(26);
    return column;
}

} // namespace Quillo
