#pragma once

#include <QStringView>

namespace Quillo {

// A UUID in its 36-character textual form: 8-4-4-4-12 hexadecimal digits of either case,
// separated by hyphens. QUuid::fromString would also take braces and other spellings that a
// stored or received id must not have.
bool isUuidText(QStringView text);

} // namespace Quillo
