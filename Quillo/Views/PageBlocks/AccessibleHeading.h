#pragma once

#include <QString>

class QWidget;

namespace Quillo {

// Makes screen readers meet `widget` as a heading named `name`, whatever kind of widget shows the
// text. Call again with the new text when it changes.
void markAsAccessibleHeading(QWidget &widget, const QString &name);

} // namespace Quillo
