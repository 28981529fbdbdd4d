#include "Views/PageBlocks/QuilloTextLabel.h"

#include "Views/PageBlocks/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>

namespace Quillo {

namespace {

// The title wraps only where its line does not fit. Asked for its size it gives its text on one
// line, not the narrower block QLabel proposes: a layout that places it by an alignment gives it
// that width when there is room, so its lines are those of the height the layout made room for.
class UnwrappedHintLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        constexpr int unbounded = 1 << 20;
        const int oneLine = heightForWidth(unbounded);
        const QMargins margins = contentsMargins();
        int width = fontMetrics().boundingRect(QRect(0, 0, unbounded, unbounded), 0, text()).width()
            + margins.left() + margins.right() + 2 * margin();
        // A pixel or two of rounding between the metrics and the label's own layout.
        for (int extra = 0; extra < 4 && heightForWidth(width) > oneLine; ++extra)
            ++width;
        return {width, oneLine};
    }
};

} // namespace

QuilloTextLabel::QuilloTextLabel(const QString &title, const QString &systemImage,
    const QFont &textFont, const QFont &iconFont, QWidget *parent)
    : QWidget(parent)
    , symbol(new SymbolView(systemImage, iconFont, this))
    , text(new UnwrappedHintLabel(title, this))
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
