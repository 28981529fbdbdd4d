#include "Views/PageBlocks/QuilloTextLabel.h"

#include "Views/PageBlocks/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>

namespace Quillo {

QuilloTextLabel::QuilloTextLabel(const QString &title, const QString &systemImage,
    const QFont &textFont, const QFont &iconFont, QWidget *parent)
    : QWidget(parent)
    , symbol(new SymbolView(systemImage, iconFont, this))
    , text(new QLabel(title, this))
{
    text->setFont(textFont);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(textFont.pixelSize() > 0 ? textFont.pixelSize() / 3 + 2 : 6);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    layout->addWidget(text);
}

QString QuilloTextLabel::title() const
{
    return text->text();
}

void QuilloTextLabel::setTitle(const QString &title)
{
    text->setText(title);
}

QString QuilloTextLabel::systemImage() const
{
    return symbol->name();
}

void QuilloTextLabel::setSystemImage(const QString &systemImage)
{
    symbol->setName(systemImage);
}

void QuilloTextLabel::setTitleAlignment(Qt::Alignment alignment)
{
    text->setAlignment(alignment);
}

void QuilloTextLabel::setTitleSelectable(bool selectable)
{
    text->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

} // namespace Quillo
