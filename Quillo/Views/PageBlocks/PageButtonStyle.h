#pragma once

#include <QColor>

class QAbstractButton;
class QString;
class QWidget;

namespace Quillo {

// The button looks of the pages and their sheets: prominent (white on `tint`, brand blue unless
// told, for the action of a row or a sheet), bordered (text in `tint` on a light wash of it inside
// an outline of it, for a grave action that is not the page's own) and plain (text alone in
// `colour`); all fade when disabled.
void styleProminentButton(QAbstractButton &button, const QColor &tint);
void styleProminentButton(QAbstractButton &button);
void styleBorderedButton(QAbstractButton &button, const QColor &tint);
void stylePlainButton(QAbstractButton &button, const QColor &colour);

// The plain look for the many buttons of a list: one style sheet on `container` gives it to every
// button inside marked with `role`, which costs far less than a style sheet each. Marked before
// the button is first shown.
void stylePlainButtons(QWidget &container, const QString &role, const QColor &colour);
void markPlainButton(QAbstractButton &button, const QString &role);

} // namespace Quillo
