#pragma once

#include <QString>

class QFont;
class QLabel;
class QWidget;

namespace Quillo {

// A text of the vocabulary page, wrapped onto as many lines as it needs, on the leading side of
// the layout direction or centred; in the secondary colour when `secondary`.
QLabel *makeVocabularyPageLabel(
    const QString &text, const QFont &font, bool secondary, QWidget *parent, bool centred = false);

} // namespace Quillo
