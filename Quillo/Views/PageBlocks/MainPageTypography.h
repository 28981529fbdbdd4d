#pragma once

#include <QFont>

namespace Quillo {

// The type scale that every page, pane, panel and sheet takes its fonts from: the desktop's
// system font family at fixed sizes (in device-independent pixels, the design's points), each
// made once on first use and shared. A weight of "regular" is the family's default weight.
class MainPageTypography
{
public:
    MainPageTypography() = delete;

    static const QFont &semibold31();
    // The design's rounded face has no counterpart among the desktop's fonts: bold system font.
    static const QFont &boldRounded29();
    static const QFont &semibold22();
    static const QFont &semibold17();
    static const QFont &semibold16();
    static const QFont &semibold14();
    static const QFont &regular14();
    static const QFont &medium14();
    static const QFont &semibold14Alternate();
    static const QFont &regular13();
    static const QFont &medium13();
    static const QFont &semibold13();
    static const QFont &regular12();
    static const QFont &medium12();
    static const QFont &semibold12();
    static const QFont &regular11();
    static const QFont &medium11();
    static const QFont &semibold11();

    // Page roles: the very fonts of the entries they name.
    static const QFont &pageTitle() { return boldRounded29(); }
    static const QFont &sectionTitle() { return semibold17(); }
    static const QFont &body() { return regular13(); }
    static const QFont &caption() { return regular11(); }

    // A system font outside the scale, for the few texts that name their own size and weight.
    static QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
};

} // namespace Quillo
