#pragma once

#include "App/AppModel.h"
#include "Dictation/DictationController.h"

#include <memory>

namespace Quillo {

class PulseAudioConnection;

// What the dictation road works through besides the model's services: the parts the application
// and its tests choose differently.
struct DictationRoadParts
{
    // The speech service each recording streams to.
    RealtimeClientFactory makeRealtimeClient;
    RecordingArchiveFactory makeRecordingArchive;
    // The sound-server client the start cue and the muting of the system audio go through.
    std::shared_ptr<PulseAudioConnection> soundServer;
    std::shared_ptr<TextInserting> textInsertion;
    std::shared_ptr<DictationHistoryStoring> history;
    std::shared_ptr<DictationVocabulary> vocabulary;
    std::shared_ptr<CloudTextProcessing> textProcessing;
    std::shared_ptr<AskSelectionCapturing> askSelection;
};

// The road's services over `parts`, sharing with the model's `services` what both work through:
// the capture, the microphones, the permissions, the keychain, the speech lease, the Ask session
// and the clock.
DictationController::Services dictationRoadServices(
    const AppModel::Services &services, DictationRoadParts parts);

// The road over `road`, handed to the model's `services`, the shortcuts of their hot key monitor
// driving it; the model turns the monitor on and off.
std::shared_ptr<DictationController> addDictationRoad(
    AppModel::Services &services, DictationController::Services road, bool askAnythingEnabled);

} // namespace Quillo
