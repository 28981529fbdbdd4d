#pragma once

#include <QtGlobal>

class QLabel;
class QWidget;

namespace Quillo {

// The product's name in Manrope Bold at a fixed pixel size, tracked tight. It always reads left
// to right, also in a right-to-left interface language.
QLabel *makeQuilloWordmark(int pixelSize, qreal tracking, QWidget *parent = nullptr);

} // namespace Quillo
