/*
 * Makes the labels for page texts; the leading variant is the basic one with its alignment handed
 * to keepTextOnLeadingSide.
 */
#include "Views/PageBlocks/PageText.h"

#include "Views/PageBlocks/LeadingTextAlignment.h"

#include <QLabel>

namespace Quillo {

QLabel *makePageText(const QString &text, const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Left to detect the format itself, the label would render a text that looks like HTML as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel *makeLeadingPageText(
    const QString &text, const QFont &font, bool secondary, Qt::Alignment vertical, QWidget *parent)
{
    QLabel *label = makePageText(text, font, secondary, parent);
    keepTextOnLeadingSide(*label, vertical);
    return label;
}

} // namespace Quillo
