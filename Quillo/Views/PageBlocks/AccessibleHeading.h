#pragma once

class QLabel;

namespace Quillo {

// Announces `label` to assistive technologies as a heading, named by its accessible name.
void markAsAccessibleHeading(QLabel &label);

} // namespace Quillo
