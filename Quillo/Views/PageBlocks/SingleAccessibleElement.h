#pragma once

class QWidget;

namespace Quillo {

// Makes screen readers meet `widget` as one element, read as a text by its accessible name, with
// nothing of what it holds on the accessibility bus (its children are not listed, so none of them
// is read on its own). Keep the name up to date with QWidget::setAccessibleName.
void markAsSingleAccessibleElement(QWidget &widget);

} // namespace Quillo
