/*
 * Takes a widget out of use by hiding it before its deferred deletion.
 */
#include "Views/PageBlocks/RetiredWidget.h"

#include <QWidget>

namespace Quillo {

void retireWidget(QWidget &widget)
{
    widget.hide();
    widget.deleteLater();
}

} // namespace Quillo
