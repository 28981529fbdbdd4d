#pragma once

#include <qnamespace.h>

class QFont;
class QLabel;
class QString;
class QWidget;

namespace Quillo {

// A plain text of a page in `font`, wrapped onto as many lines as it needs; `secondary` gives it
// the palette's secondary text colour.
QLabel *makePageText(const QString &text, const QFont &font, bool secondary, QWidget *parent);
// The same text kept on the leading side of the interface's direction, placed in its height by
// `vertical`.
QLabel *makeLeadingPageText(const QString &text, const QFont &font, bool secondary,
    Qt::Alignment vertical, QWidget *parent);

} // namespace Quillo
