/*
 * Draws a one-line notice with a microphone symbol, shortened to the pill's fixed width.
 * setMessage stores the notice and works out the fitted text once; paintEvent only draws that
 * result, centring symbol, gap and text as one row. Both measure with the medium13 font and
 * symbolWidth(), so a change of font or spacing has to reach the fitting and the drawing alike.
 */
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

// Built on the first call, not at program start, when no application object exists for fonts yet.
const QFont &symbolFont()
{
    static const QFont font = MainPageTypography::systemFont(14);
    return font;
}

int symbolWidth()
{
    return int(SymbolImage::size(symbolFont()).width());
}

// The text's room beside the symbol, inside the padding.
int textRoom()
{
    // With a symbol 16 pixels wide this is 360 - 28 - 16 - 8 = 308.
    return MicrophoneSourcePill::size.width() - 2 * pillHorizontalPadding - symbolWidth()
        - spacing;
}

} // namespace

MicrophoneSourcePill::MicrophoneSourcePill(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"voice.microphoneSource"_s);
    setFixedSize(size);
}

void MicrophoneSourcePill::setMessage(const QString &message, const QString &deviceName)
{
    if (text == message && this->deviceName == deviceName)
        return;
    text = message;
    this->deviceName = deviceName;
    // Fitted once per message: the pill repaints with every level while it shows.
    shown = fitted(message, deviceName, QFontMetrics(MainPageTypography::medium13()), textRoom());
    setToolTip(message);
    setAccessibleName(message);
    update();
}

QString MicrophoneSourcePill::fitted(
    const QString &message, const QString &deviceName, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(message) <= width)
        return message;
    const qsizetype at = deviceName.isEmpty() ? -1 : message.indexOf(deviceName);
    if (at >= 0) {
        const QString before = message.left(at);
        const QString after = message.mid(at + deviceName.size());
        // The pieces measured apart may join a little wider: narrow the name until it fits.
        for (int room = width - metrics.horizontalAdvance(before + after); room > 0; --room) {
            // With a width of 308 and 120 pixels of surrounding words, the name gets 188 at first;
            // if the joined line then measures 309, the next try gives it 187.
            const QString name = metrics.elidedText(deviceName, Qt::ElideRight, room);
            // Nothing of the name is left to show, so the whole message is cut at its end instead.
            if (name.isEmpty() || name == u"…"_s)
                break;
            const QString shown = before + name + after;
            if (metrics.horizontalAdvance(shown) <= width)
                return shown;
        }
    }
    return metrics.elidedText(message, Qt::ElideRight, width);
}

void MicrophoneSourcePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(QPointF(0, 0), QSizeF(size));
    VoiceBarSurface::paint(painter, shape, pillCornerRadius, 0.20, false);

    const QColor colour = VoiceBarSurface::white(0.90);
    const QFontMetrics metrics(MainPageTypography::medium13());
    const int rowWidth = symbolWidth() + spacing + metrics.horizontalAdvance(shown);
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    // With a 16-pixel symbol and 200 pixels of text the row is 224 wide and starts at 68: symbol
    // at 68, text at 92. Right to left, the text starts at 68 and the symbol at 276.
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
