#include "Panels/VoiceBarWindowController.h"

#include "App/AppModel.h"
#include "Ask/Exchange/AskSession.h"
#include "Panels/FloatingPanel.h"
#include "Panels/PanelPlacement.h"
#include "Panels/VoiceBarView.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

VoiceBarWindowController::VoiceBarWindowController(
    AppModel &model, PanelDesktop &desktop, Clock &clock, QObject *parent)
    : QObject(parent)
    , pointerLocation([] { return QCursor::pos(); })
    , model(model)
    , voiceBar(new FloatingPanel(desktop, FloatingPanel::Focus::never))
    , content(new VoiceBarView(clock, voiceBar))
    , visibility(*voiceBar, clock)
{
    voiceBar->setObjectName(u"voice-bar"_s);
    voiceBar->setWindowTitle(u"Quillo"_s);
    auto *layout = new QVBoxLayout(voiceBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    new AppFocusScope(voiceBar);

    connect(content, &VoiceBarView::cancelRequested, &model, &AppModel::cancelDictation);
    connect(
        content, &VoiceBarView::finishRequested, &model, &AppModel::finishDictationFromVoiceBar);
    const DictationState &dictation = model.dictationState();
    connect(&dictation, &DictationState::audioLevelChanged, content,
        [this] { content->setLevel(this->model.dictationState().audioLevel()); });
    for (const auto changed :
        {&DictationState::phaseChanged, &DictationState::activeTranslationTargetChanged,
            &DictationState::processingStepChanged, &DictationState::sessionKindChanged})
        connect(&dictation, changed, this, &VoiceBarWindowController::presentModelState);
    for (const auto changed :
        {&AudioNotices::audioDeviceNoticeChanged, &AudioNotices::microphoneSourceNoticeChanged})
        connect(&model.audioNotices(), changed, this, &VoiceBarWindowController::presentModelState);
    for (const auto changed : {&AskSession::isGeneratingChanged, &AskSession::contextChanged})
        connect(&model.askSession(), changed, this, &VoiceBarWindowController::presentModelState);
    applySize(VoiceBarState::of(model));
    presentModelState();

    for (QScreen *screen : QGuiApplication::screens())
        followScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        followScreen(screen);
        placeAgain();
    });
    // Once the screens have settled: a removed display is still listed while its removal is
    // announced.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &VoiceBarWindowController::placeAgain,
        Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
        &VoiceBarWindowController::placeAgain, Qt::QueuedConnection);
}

void VoiceBarWindowController::followScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &VoiceBarWindowController::placeAgain);
    connect(
        screen, &QScreen::availableGeometryChanged, this, &VoiceBarWindowController::placeAgain);
}

void VoiceBarWindowController::placeAgain()
{
    if (voiceBar->isVisible())
        voiceBar->moveOntoScreenUnder(pointerLocation(), &PanelPlacement::bottomCentre);
}

VoiceBarWindowController::~VoiceBarWindowController()
{
    delete voiceBar;
}

void VoiceBarWindowController::showVoiceBar()
{
    visibility.beginShowing();
    applySize(VoiceBarState::of(model));
    voiceBar->moveOntoScreenUnder(pointerLocation(), &PanelPlacement::bottomCentre);
    visibility.fadeIn(fadeInDuration);
}

void VoiceBarWindowController::hideVoiceBar()
{
    visibility.hide(fadeOutDuration);
}

void VoiceBarWindowController::presentModelState()
{
    const VoiceBarState state = VoiceBarState::of(model);
    content->setState(state);
    // A change of the session kind or of the Ask session alone redraws but does not resize: the
    // size follows the other five values, and the next of their changes or the next show reads
    // the kind.
    if (state.sizingValues() != sized.sizingValues())
        applySize(state);
    if (!voiceBar->isVisible())
        return;
    voiceBar->refreshShape();
    // The size, the place and the shape reach the screen at once: painted only on the next turn
    // of the event loop, the new picture would leave one frame of the old one, cut to the new
    // shape and moved to the new place.
    voiceBar->repaint();
}

void VoiceBarWindowController::applySize(const VoiceBarState &state)
{
    sized = state;
    const QSize size = content->panelSize();
    if (voiceBar->size() == size)
        return;
    voiceBar->setFixedSize(size);
    placeAgain();
}

} // namespace Quillo
