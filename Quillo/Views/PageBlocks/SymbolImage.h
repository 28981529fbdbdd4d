#pragma once

#include <QFont>
#include <QLocale>
#include <QSizeF>
#include <QStringView>

class QColor;
class QIcon;
class QPainter;
class QRectF;

namespace Quillo {

// Our own icons, drawn from paths, under the symbol names that the windows ask for ("xmark",
// "checkmark", "mic.fill", "info.circle", …). A symbol is sized and weighted by a font like a
// glyph of text: a square as wide as the font's pixel size, its lines as heavy as its weight. A
// symbol is resolved in a locale, which picks its variant for that locale's script where it has
// one.
class SymbolImage
{
public:
    SymbolImage() = delete;

    static bool isKnown(QStringView name);
    static QSizeF size(const QFont &font);
    // Draws `name` as resolved in `locale` (a widget's own locale()), centred in `box` in
    // `colour`; an unknown name draws nothing.
    static void draw(QPainter &painter, QStringView name, const QRectF &box, const QColor &colour,
        const QFont &font, const QLocale &locale);
    // `name` as an icon of buttons and menus, drawn at the screen's pixel ratio.
    static QIcon icon(QStringView name, const QColor &colour, const QFont &font,
        const QLocale &locale = QLocale());
};

} // namespace Quillo
