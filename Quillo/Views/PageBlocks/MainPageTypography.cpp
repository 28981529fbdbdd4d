/*
 * Derives the fonts of the type scale from the application's font. Each macro entry defines one
 * accessor, whose static font is made by systemFont at its first call and returned by reference
 * from then on.
 */
#include "Views/PageBlocks/MainPageTypography.h"

#include <QGuiApplication>

namespace Quillo {

QFont MainPageTypography::systemFont(int pixelSize, QFont::Weight weight)
{
    // Only size and weight are replaced; the family and other traits are those the application's
    // font has at this call.
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// For regular13 this defines a function that keeps systemFont(13, QFont::Normal). Each function
// has a static of its own, so semibold14 and semibold14Alternate are separate objects with the
// same size and weight. A new entry also needs its declaration in the class.
#define QUILLO_TYPE_SCALE_ENTRY(name, size, weight)                                                \
    const QFont &MainPageTypography::name()                                                        \
    {                                                                                              \
        static const QFont font = systemFont(size, weight);                                        \
        return font;                                                                               \
    }

QUILLO_TYPE_SCALE_ENTRY(semibold31, 31, QFont::DemiBold)
QUILLO_TYPE_SCALE_ENTRY(boldRounded29, 29, QFont::Bold)
QUILLO_TYPE_SCALE_ENTRY(semibold22, 22, QFont::DemiBold)
QUILLO_TYPE_SCALE_ENTRY(semibold17, 17, QFont::DemiBold)
QUILLO_TYPE_SCALE_ENTRY(semibold16, 16, QFont::DemiBold)
QUILLO_TYPE_SCALE_ENTRY(semibold14, 14, QFont::DemiBold)
QUILLO_TYPE_SCALE_ENTRY(regular14, 14, QFont::Normal)
QUILLO_TYPE_SCALE_ENTRY(medium14, 14, QFont::Medium)
QUILLO_TYPE_SCALE_ENTRY(semibold14Alternate, 14, QFont::DemiBold)
QUILLO_TYPE_SCALE_ENTRY(regular13, 13, QFont::Normal)
QUILLO_TYPE_SCALE_ENTRY(medium13, 13, QFont::Medium)
QUILLO_TYPE_SCALE_ENTRY(semibold13, 13, QFont::DemiBold)
QUILLO_TYPE_SCALE_ENTRY(regular12, 12, QFont::Normal)
QUILLO_TYPE_SCALE_ENTRY(medium12, 12, QFont::Medium)
QUILLO_TYPE_SCALE_ENTRY(semibold12, 12, QFont::DemiBold)
QUILLO_TYPE_SCALE_ENTRY(regular11, 11, QFont::Normal)
QUILLO_TYPE_SCALE_ENTRY(medium11, 11, QFont::Medium)
QUILLO_TYPE_SCALE_ENTRY(semibold11, 11, QFont::DemiBold)

#undef QUILLO_TYPE_SCALE_ENTRY

} // namespace Quillo
