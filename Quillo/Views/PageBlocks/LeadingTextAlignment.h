#pragma once

#include <Qt>

class QLabel;

namespace Quillo {

// Keeps the label's text on the leading side of the label's layout direction, whichever way the
// text itself reads: QLabel aligns a plain text by the direction of its own characters, which
// would leave an English text on the left of a right-to-left window. `vertical` is kept as given.
void keepTextOnLeadingSide(QLabel &label, Qt::Alignment vertical);

} // namespace Quillo
