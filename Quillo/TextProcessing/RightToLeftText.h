#pragma once

#include <QString>

namespace Quillo {

// Whether the first letter of the text is from a right-to-left script (Hebrew, Arabic and
// their neighbouring blocks); a text without letters is not.
bool isRightToLeftText(const QString &text);

} // namespace Quillo
