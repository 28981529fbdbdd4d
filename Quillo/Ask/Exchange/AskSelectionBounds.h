#pragma once

#include "Ask/AskInput.h"

#include <QString>
#include <QtGlobal>

namespace Quillo::AskSelectionBounds {

// The longest selection an Ask exchange takes: 32000 UTF-16 units, and as many Unicode scalars
// as its input takes.
constexpr qsizetype maximumUtf16Length = 32000;
constexpr int maximumScalarCount = AskInput::maximumSelectionLength;

// Whether a selected range of `length` offsets may be read at all. Offsets that count code
// points or UTF-16 units alike: a range over the bound holds at least as many UTF-16 units.
bool rangeMayBeRead(qint64 length);
// Whether the selected text keeps within both bounds: within the scalars' bound it is within
// the UTF-16 bound too, a scalar being at most two UTF-16 units.
bool textFits(const QString &text);

} // namespace Quillo::AskSelectionBounds
