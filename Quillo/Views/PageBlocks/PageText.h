#pragma once

class QFont;
class QLabel;
class QString;
class QWidget;

namespace Quillo {

// A plain text of a page in `font`, wrapped onto as many lines as it needs; `secondary` gives it
// the palette's secondary text colour.
QLabel *makePageText(const QString &text, const QFont &font, bool secondary, QWidget *parent);

} // namespace Quillo
