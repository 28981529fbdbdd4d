#pragma once

#include <QColor>

class QAbstractButton;

namespace Quillo {

// The button looks of the pages and their sheets: prominent (white on `tint`, brand blue unless
// told, for the action of a row or a sheet), bordered (text in `tint` on a light wash of it inside
// an outline of it, for a grave action that is not the page's own) and plain (text alone in
// `colour`); all fade when disabled.
void styleProminentButton(QAbstractButton &button, const QColor &tint);
void styleProminentButton(QAbstractButton &button);
void styleBorderedButton(QAbstractButton &button, const QColor &tint);
void stylePlainButton(QAbstractButton &button, const QColor &colour);

} // namespace Quillo
