#include "Panels/MicrophoneSourcePill.h"

#include "Panels/VoiceBarSurface.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int pillHorizontalPadding = 14;
constexpr int spacing = 8;
constexpr qreal pillCornerRadius = 12;

const QFont &symbolFont()
{
    static const QFont font = MainPageTypography::systemFont(14);
    return font;
}

int symbolWidth()
{
    return int(SymbolImage::size(symbolFont()).width());
}

} // namespace

MicrophoneSourcePill::MicrophoneSourcePill(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"voice.microphoneSource"_s);
    setFixedSize(size);
}

void MicrophoneSourcePill::setMessage(const QString &message)
{
    if (text == message)
        return;
    text = message;
    setToolTip(message);
    setAccessibleName(message);
    update();
}

QString MicrophoneSourcePill::elided(const QString &message, int width)
{
    return QFontMetrics(MainPageTypography::medium13()).elidedText(message, Qt::ElideMiddle, width);
}

void MicrophoneSourcePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(QPointF(0, 0), QSizeF(size));
    VoiceBarSurface::paint(painter, shape, pillCornerRadius, 0.20, false);

    const QColor colour = VoiceBarSurface::white(0.90);
    const int textRoom = size.width() - 2 * pillHorizontalPadding - symbolWidth() - spacing;
    const QString shown = elided(text, textRoom);
    const QFontMetrics metrics(MainPageTypography::medium13());
    const int rowWidth = symbolWidth() + spacing + metrics.horizontalAdvance(shown);
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const qreal rowLeft = (size.width() - rowWidth) / 2.0;
    const QRectF symbolBox(
        mirrored ? rowLeft + rowWidth - symbolWidth() : rowLeft, 0, symbolWidth(), size.height());
    SymbolImage::draw(painter, u"mic.fill", symbolBox, colour, symbolFont(), locale());
    const QRectF textBox(mirrored ? rowLeft : rowLeft + symbolWidth() + spacing, 0,
        rowWidth - symbolWidth() - spacing, size.height());
    painter.setFont(MainPageTypography::medium13());
    painter.setPen(colour);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

} // namespace Quillo
