#pragma once

#include <QColor>

class QWidget;

namespace Quillo {

// The most saturated colour `widget` draws, as its own grab shows it: a text's full colour where
// a glyph's stroke covers whole pixels, grey for a grey text.
QColor mostSaturatedColour(QWidget &widget);

} // namespace Quillo
