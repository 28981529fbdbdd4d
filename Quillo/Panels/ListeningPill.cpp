/*
 * Paints a capsule centred in the widget and lays the controls over it in a child row of the same
 * rectangle. paintEvent and placeRow both take their measure from shapeSize, so fill and controls
 * stay together when a target widens the shape. Clicks leave as the pill's two signals, and the
 * level goes straight to the waveform.
 */
#include "Panels/ListeningPill.h"

#include "Localization/L10n.h"
#include "Panels/AudioWaveform.h"
#include "Panels/PanelText.h"
#include "Panels/VoiceBarCircleButton.h"
#include "Panels/VoiceBarSurface.h"
#include "Views/PageBlocks/MainPageTypography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr qreal widthWithoutTarget = 116;
constexpr qreal widthWithTarget = 178;
constexpr qreal listeningOutlineOpacity = 0.42;

} // namespace

ListeningPill::ListeningPill(const FrameTicker &ticker, QWidget *parent)
    : QWidget(parent)
    , row(new QWidget(this))
    , cancelButton(
          new VoiceBarCircleButton(u"xmark"_s, Qt::white, VoiceBarSurface::white(0.22), row))
    , waveform(new AudioWaveform(ticker, row))
    , targetLabel(new QLabel(row))
    , finishButton(new VoiceBarCircleButton(u"checkmark"_s, Qt::black, Qt::white, row))
{
    targetLabel->setFont(MainPageTypography::semibold12());
    PanelText::setColour(*targetLabel, VoiceBarSurface::white(0.85));
    // Hidden explicitly, as showing the pill would otherwise show the label too. While hidden it
    // takes no room in the row.
    targetLabel->hide();

    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(5);
    layout->addStretch();
    layout->addWidget(cancelButton);
    layout->addWidget(waveform);
    layout->addWidget(targetLabel);
    layout->addWidget(finishButton);
    layout->addStretch();

    connect(cancelButton, &QAbstractButton::clicked, this, &ListeningPill::cancelRequested);
    connect(finishButton, &QAbstractButton::clicked, this, &ListeningPill::finishRequested);
    relocalize();
}

void ListeningPill::setLevel(double level)
{
    waveform->setLevel(level);
}

void ListeningPill::setTarget(std::optional<TranslationTargetLanguage> newTarget)
{
    if (target == newTarget)
        return;
    target = newTarget;
    targetLabel->setVisible(target.has_value());
    relocalize();
    // The shape changes between 116 and 178 wide while the widget may keep its size, so no resize
    // event can be counted on to move the row or repaint the capsule.
    placeRow();
    update();
}

// The pill does not listen for language changes itself: its owner calls this, as does setTarget
// for a new target.
void ListeningPill::relocalize()
{
    cancelButton->setHelp(L10n::string(u"voice.cancel_dictation"));
    finishButton->setHelp(L10n::string(u"voice.finish_dictation"));
    // Without a target the label is hidden, so an earlier text can stay in it.
    if (!target)
        return;
    targetLabel->setText(u"→ "_s + rawValue(*target).toUpper());
    targetLabel->setAccessibleName(
        L10n::format(u"translation.target_label", {localizedName(*target)}));
}

QSizeF ListeningPill::shapeSize() const
{
    return {target ? widthWithTarget : widthWithoutTarget, VoiceBarSurface::pillHeight};
}

void ListeningPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    VoiceBarSurface::paintCapsule(
        painter, VoiceBarSurface::centred(QRectF(rect()), shapeSize()), listeningOutlineOpacity);
}

void ListeningPill::resizeEvent(QResizeEvent *)
{
    placeRow();
}

void ListeningPill::placeRow()
{
    row->setGeometry(VoiceBarSurface::centred(QRectF(rect()), shapeSize()).toRect());
}

} // namespace Quillo
