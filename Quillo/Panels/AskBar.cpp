/*
 * Shows one Ask state at a time: the state picks which widgets of the status row are visible, the
 * texts are filled in for it, and the surface is then fitted to the result and centred. setState
 * stores the state and runs relocalize, which ends in placeSurface. A language change enters at
 * relocalize and a resize at placeSurface, both working from the stored state. Clicks leave
 * through the bar's own two signals.
 */
#include "Panels/AskBar.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Panels/ListeningPill.h"
#include "Panels/PanelText.h"
#include "Panels/ProcessingPill.h"
#include "Panels/VoiceBarCircleButton.h"
#include "Panels/VoiceBarSurface.h"
#include "Views/PageBlocks/MainPageTypography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using Phase = DictationPhase::Kind;

constexpr int barCornerRadius = 20;
constexpr int barHorizontalPadding = 16;
constexpr int verticalPadding = 8;
// Around the bar, as around every shape of the voice bar.
constexpr int margin = 8;

// The rounded rectangle behind the bar's rows.
class AskBarSurface final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        VoiceBarSurface::paint(painter, QRectF(rect()), barCornerRadius, 0, false);
    }
};

} // namespace

AskBar::AskBar(const FrameTicker &ticker, QWidget *parent)
    : QWidget(parent)
    , surface(new AskBarSurface(this))
    , title(new QLabel(surface))
    , listening(new ListeningPill(ticker, surface))
    , processing(new ProcessingPill(ticker, surface))
    , cancelButton(
          new VoiceBarCircleButton(u"xmark"_s, Qt::white, VoiceBarSurface::white(0.22), surface))
    , selection(new QLabel(surface))
    , statusRow(new QHBoxLayout)
{
    title->setObjectName(u"voice.askTitle"_s);
    title->setFont(MainPageTypography::regular11());
    PanelText::setColour(*title, Qt::white);
    cancelButton->setObjectName(u"voice.askCancel"_s);
    selection->setObjectName(u"voice.askSelection"_s);
    selection->setFont(MainPageTypography::regular12());
    PanelText::setColour(*selection, VoiceBarSurface::white(0.75));
    selection->setAlignment(Qt::AlignCenter);
    // No target is ever set on this pill here, so its shape keeps the narrower width and can be
    // fixed once.
    listening->setFixedSize(listening->shapeSize().toSize());
    processing->setFixedHeight(VoiceBarSurface::pillHeight);

    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(title);
    statusRow->addWidget(listening);
    statusRow->addWidget(processing);
    statusRow->addWidget(cancelButton);
    auto *stack = new QVBoxLayout(surface);
    stack->setContentsMargins(
        barHorizontalPadding, verticalPadding, barHorizontalPadding, verticalPadding);
    stack->setSpacing(5);
    stack->addLayout(statusRow);
    stack->addWidget(selection, 0, Qt::AlignHCenter);

    connect(listening, &ListeningPill::cancelRequested, this, &AskBar::cancelRequested);
    connect(listening, &ListeningPill::finishRequested, this, &AskBar::finishRequested);
    connect(cancelButton, &QAbstractButton::clicked, this, &AskBar::cancelRequested);
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &AskBar::relocalize);
    setState(current);
}

void AskBar::setState(const VoiceBarState &state)
{
    current = state;
    const Phase phase = current.phase.kind();
    title->setVisible(phase == Phase::listening);
    listening->setVisible(phase == Phase::listening);
    processing->setVisible(phase != Phase::listening);
    processing->setFixedWidth(phase == Phase::connecting ? 220 : 160);
    // setFixedWidth has already resized the pill, so width() is the new 220 or 160.
    processing->setShapeWidth(processing->width());
    cancelButton->setVisible(phase == Phase::connecting);
    statusRow->setSpacing(phase == Phase::listening ? 10 : 8);
    // Comes last: the texts are read from the stored state, and the surface is measured from the
    // widgets that are now visible.
    relocalize();
}

void AskBar::setLevel(double level)
{
    listening->setLevel(level);
}

void AskBar::relocalize()
{
    listening->relocalize();
    title->setText(L10n::string(u"ask.title"));
    processing->setText(current.askStatusTitle());
    cancelButton->setHelp(L10n::string(u"ask.cancel"));
    placeSurface();
}

bool AskBar::showsAnimation() const
{
    // isHidden reads a widget's own flag, so the pills' answer does not depend on whether the
    // window around them is on screen yet.
    return !isHidden() && (!processing->isHidden() || !listening->isHidden());
}

void AskBar::resizeEvent(QResizeEvent *)
{
    placeSurface();
}

void AskBar::placeSurface()
{
    const std::optional<QString> line = current.askSelectionLine();
    selection->setVisible(line.has_value());
    if (line) {
        // The text's room inside the margins and the padding: a bar 400 wide leaves 400 - 16 - 32
        // = 352. Below 48 it is 0, not negative.
        const int room = std::max(width() - 2 * margin - 2 * barHorizontalPadding, 0);
        const QString shown = selection->fontMetrics().elidedText(*line, Qt::ElideRight, room);
        selection->setText(shown);
        selection->setAccessibleName(*line);
    }
    // Settles the row for the new texts and visibility at once, not on the next turn of the event
    // loop, even when the surface's geometry then stays the same.
    surface->layout()->activate();
    // In a bar too small for its content the surface is cut down, so the margin around it remains.
    const QSize fitting = surface->sizeHint().boundedTo(size() - QSize(2 * margin, 2 * margin));
    surface->setGeometry(
        QRect(QPoint((width() - fitting.width()) / 2, (height() - fitting.height()) / 2), fitting));
}

} // namespace Quillo
