/*
 * Hands out shared references to fixed colours, each built on the first call of its function and
 * kept from then on.
 */
#include "Views/Brand/BrandColors.h"

namespace Quillo {

const QColor &brandBlue()
{
    static const QColor colour = QColor::fromRgbF(0.30f, 0.38f, 0.96f);
    return colour;
}

const QColor &brandSkyBlue()
{
    static const QColor colour = QColor::fromRgbF(0.38f, 0.68f, 1.0f);
    return colour;
}

const QColor &brandGreen()
{
    static const QColor colour = QColor::fromRgbF(0.15f, 0.67f, 0.43f);
    return colour;
}

} // namespace Quillo
