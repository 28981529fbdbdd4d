#pragma once

#include <QColor>

class QAbstractButton;

namespace Quillo {

// The two button looks of the vocabulary page and its sheet: prominent (white on brand blue, for
// the action of a row or a sheet) and plain (text alone in `colour`); both fade when disabled.
void styleProminentButton(QAbstractButton &button);
void stylePlainButton(QAbstractButton &button, const QColor &colour);

} // namespace Quillo
