/*
 * Builds a word-wrapping label, owned by `parent` when one is given, with its alignment and colour
 * chosen by flags.
 */
#include "Vocabulary/VocabularyPage/VocabularyPageLabel.h"

#include "Views/PageBlocks/LeadingTextAlignment.h"

#include <QLabel>

namespace Quillo {

QLabel *makeVocabularyPageLabel(
    const QString &text, const QFont &font, bool secondary, QWidget *parent, bool centred)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    if (centred)
        label->setAlignment(Qt::AlignHCenter);
    else
        keepTextOnLeadingSide(*label, Qt::AlignVCenter);
    // A palette role, unlike a fixed colour, follows later palette changes.
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace Quillo
