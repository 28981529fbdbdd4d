/*
 * Shows one voice bar state at a time, partly through child widgets and partly by painting
 * straight onto itself. setState() stores the state and passes it to the children; the text,
 * placement, animation and painting steps then read the stored copy, so it has to be assigned
 * first. Showing, hiding, resizing and a language change rerun only the step they affect. Cancel
 * and finish requests from the children leave as this view's own signals.
 */
#include "Panels/VoiceBarView.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Panels/AskBar.h"
#include "Panels/FrameTicker.h"
#include "Panels/ListeningPill.h"
#include "Panels/MicrophoneSourcePill.h"
#include "Panels/PanelText.h"
#include "Panels/ProcessingPill.h"
#include "Panels/VoiceBarSurface.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int microphoneSourceGap = 8;

} // namespace

// The ticker is dereferenced while the pills are being built, so it must stay declared before them
// in the class. The view is the parent of all five objects and deletes them with itself.
VoiceBarView::VoiceBarView(Clock &clock, QWidget *parent)
    : QWidget(parent)
    , ticker(new FrameTicker(clock, this))
    , microphoneSource(new MicrophoneSourcePill(this))
    , listening(new ListeningPill(*ticker, this))
    , processing(new ProcessingPill(*ticker, this))
    , askBar(new AskBar(*ticker, this))
{
    connect(listening, &ListeningPill::cancelRequested, this, &VoiceBarView::cancelRequested);
    connect(listening, &ListeningPill::finishRequested, this, &VoiceBarView::finishRequested);
    connect(askBar, &AskBar::cancelRequested, this, &VoiceBarView::cancelRequested);
    connect(askBar, &AskBar::finishRequested, this, &VoiceBarView::finishRequested);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &VoiceBarView::relocalize);
    // Applies the default state at once, because child widgets that were never hidden would all
    // appear together with the view.
    setState(current);
}

bool VoiceBarView::isAnimating() const
{
    return ticker->isRunning();
}

void VoiceBarView::setLevel(double level)
{
    // Both receive the level whichever of them is showing, so no check of the current content is
    // needed here.
    listening->setLevel(level);
    askBar->setLevel(level);
}

// The order matters: updateAnimation() reads the visibility set here, and relocalize() computes
// the widening that panelSize() adds, so callers ask for the size after this call.
void VoiceBarView::setState(const VoiceBarState &state)
{
    current = state;
    const VoiceBarContent content = current.content();
    microphoneSource->setVisible(current.showsMicrophoneSourcePill());
    microphoneSource->setMessage(
        current.microphoneSourceNotice.value_or(QString()), current.microphoneSourceDeviceName);
    listening->setVisible(content == VoiceBarContent::listening);
    listening->setTarget(current.activeTranslationTarget);
    // Three contents share this one pill; relocalize() gives it the matching text and width.
    processing->setVisible(content == VoiceBarContent::connecting
        || content == VoiceBarContent::thinking || content == VoiceBarContent::translating);
    askBar->setVisible(content == VoiceBarContent::askBar);
    askBar->setState(current);
    relocalize();
    placeChildren();
    updateAnimation();
    update();
}

QSize VoiceBarView::panelSize() const
{
    return current.panelSize() + QSize(processingWidening, 0);
}

void VoiceBarView::relocalize()
{
    nameWhatIsPainted();
    listening->relocalize();
    QString text;
    // The pill's normal width for the connecting and thinking texts; translating replaces it with
    // 128.
    qreal usualWidth = 92;
    switch (current.content()) {
    case VoiceBarContent::connecting:
        text = L10n::string(u"voice.connecting_short");
        break;
    case VoiceBarContent::translating:
        text = L10n::string(u"voice.translating");
        usualWidth = 128;
        break;
    case VoiceBarContent::thinking:
        text = L10n::string(u"voice.thinking");
        break;
    default:
        // No processing pill shows for the other contents, so a widening left from an earlier text
        // must not enlarge their panel.
        processingWidening = 0;
        return;
    }
    const qreal width = ProcessingPill::fittingShapeWidth(text, usualWidth);
    processing->setText(text);
    processing->setShapeWidth(width);
    // Rounded up so that the panel never falls a fraction of a pixel short: a fitting width of
    // 100.4 against the usual 92 gives 8.4, stored as 9.
    processingWidening = int(std::ceil(width - usualWidth));
}

void VoiceBarView::nameWhatIsPainted()
{
    // The notice, the failure and the check mark are painted by the bar itself, which carries
    // their text for screen readers; the pills name themselves.
    switch (current.content()) {
    case VoiceBarContent::audioDeviceNotice:
        // Dereferenced without a check, here and in paintEvent(): content() may report this case
        // only while the notice is set.
        setAccessibleName(*current.audioDeviceNotice);
        return;
    case VoiceBarContent::failed:
        setAccessibleName(current.phase.message());
        return;
    case VoiceBarContent::inserted:
        setAccessibleName(L10n::string(u"dictation.status.inserted"));
        return;
    default:
        // Clears the name, or a screen reader would still find an earlier failure or notice on the
        // bar.
        setAccessibleName(QString());
        return;
    }
}

// Spans the full width and stands on the bottom edge: in a view 100 pixels high, a content height
// of 34 starts at y = 66. The local height hides QWidget::height(), hence the explicit this.
QRectF VoiceBarView::contentRect() const
{
    const int height = current.contentHeight();
    return {0, qreal(this->height() - height), qreal(width()), qreal(height)};
}

void VoiceBarView::placeChildren()
{
    // The three children can share one rectangle because setState() shows at most one of them.
    const QRect content = contentRect().toRect();
    listening->setGeometry(content);
    processing->setGeometry(content);
    askBar->setGeometry(content);
    const QSize pill = MicrophoneSourcePill::size;
    microphoneSource->move(
        (width() - pill.width()) / 2, content.top() - microphoneSourceGap - pill.height());
}

// isHidden() tells whether setState() hid the child itself, whatever its parents do; the view's
// own isVisible() covers the panel being closed.
void VoiceBarView::updateAnimation()
{
    // The processing pills' band and the waveform move on time while they show.
    ticker->setRunning(isVisible()
        && (!processing->isHidden() || !listening->isHidden() || askBar->showsAnimation()));
}

void VoiceBarView::resizeEvent(QResizeEvent *)
{
    // A new state is placed within the old size first; once the panel resizes, the bottom-aligned
    // rectangle has moved and the children must follow.
    placeChildren();
}

void VoiceBarView::showEvent(QShowEvent *)
{
    // A state set while the view was hidden left the ticker stopped, so it is started here if that
    // state needs it.
    updateAnimation();
}

void VoiceBarView::hideEvent(QHideEvent *)
{
    updateAnimation();
}

void VoiceBarView::paintEvent(QPaintEvent *)
{
    // Contents shown by a child widget fall through to the default and paint nothing here.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (current.content()) {
    case VoiceBarContent::audioDeviceNotice:
        paintAudioDeviceNotice(painter, *current.audioDeviceNotice);
        break;
    case VoiceBarContent::failed:
        paintFailure(painter, current.phase.message());
        break;
    case VoiceBarContent::inserted:
        paintInsertedBadge(painter);
        break;
    default:
        break;
    }
}

void VoiceBarView::paintAudioDeviceNotice(QPainter &painter, const QString &notice) const
{
    static const QFont symbolFont = MainPageTypography::systemFont(15, QFont::DemiBold);
    const QRectF shape = VoiceBarSurface::centred(contentRect(), {476, 50});
    VoiceBarSurface::paintCapsule(painter, shape, 0.32);
    const QRectF row = shape.adjusted(14, 0, -14, 0);
    const qreal symbolWidth = SymbolImage::size(symbolFont).width();
    const PanelRow layout(row, symbolWidth, 9, layoutDirection());
    SymbolImage::draw(
        painter, u"mic.fill", layout.symbol, PanelText::orange(), symbolFont, locale());
    PanelText::draw(painter, layout.text, notice, MainPageTypography::medium13(),
        VoiceBarSurface::white(0.88), 2, Qt::AlignLeading | Qt::AlignVCenter);
}

// Elides the message first, then centres symbol and text as one group. With a symbol 16 wide, the
// room of 332 leaves 308 for text; a text measuring 200.3 makes a row of 16 + 8 + 201 + 1 = 226.
// The gap of 8 must be the same in the elision, the row width and the layout.
void VoiceBarView::paintFailure(QPainter &painter, const QString &message) const
{
    static const QFont symbolFont = MainPageTypography::systemFont(14, QFont::DemiBold);
    const QRectF shape = VoiceBarSurface::centred(contentRect(), {356, 42});
    VoiceBarSurface::paintCapsule(painter, shape, 0.32);
    const QRectF room = shape.adjusted(12, 0, -12, 0);
    const qreal symbolWidth = SymbolImage::size(symbolFont).width();
    const QFont &font = MainPageTypography::medium13();
    const QFontMetricsF metrics(font);
    const QString shown
        = metrics.elidedText(message, Qt::ElideRight, room.width() - symbolWidth - 8);
    // The rounding and the extra pixel keep the text from being cut by its own measured width; the
    // minimum keeps a text that fills the room from pushing the row past it.
    const qreal rowWidth
        = std::min(symbolWidth + 8 + std::ceil(metrics.horizontalAdvance(shown)) + 1, room.width());
    const QRectF row = VoiceBarSurface::centred(room, {rowWidth, room.height()});
    const PanelRow layout(row, symbolWidth, 8, layoutDirection());
    SymbolImage::draw(painter, u"exclamationmark.circle.fill", layout.symbol, PanelText::orange(),
        symbolFont, locale());
    PanelText::draw(painter, layout.text, shown, font, VoiceBarSurface::white(0.86), 1,
        Qt::AlignLeading | Qt::AlignVCenter);
}

void VoiceBarView::paintInsertedBadge(QPainter &painter) const
{
    static const QFont symbolFont = MainPageTypography::systemFont(13, QFont::Bold);
    const QRectF shape = VoiceBarSurface::centred(contentRect(), {44, 34});
    VoiceBarSurface::paintCapsule(painter, shape, 0.42);
    const QRectF circle = VoiceBarSurface::centred(shape, {26, 26});
    // Without this, a pen would add an outline around the 26-pixel disc, which leaves 4 pixels of
    // capsule above and below.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    SymbolImage::draw(painter, u"checkmark", circle, Qt::black, symbolFont, locale());
}

} // namespace Quillo
