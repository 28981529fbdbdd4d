/*
 * Assembles what the dictation controller works with and ties the controller to the model's
 * services. The bundle that dictationRoadServices fills is what addDictationRoad takes to build
 * the controller, so they run in that order on the same model services.
 */
#include "Composition/DictationRoadWiring.h"

#include "App/DictationPreferencesStore.h"
#include "Audio/AudioCuePlayer.h"
#include "Audio/SystemAudioMuteController.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Platform/Linux/PulseAudioSinkControl.h"
#include "Platform/Linux/PulseAudioSoundClipLoader.h"

namespace Quillo {

DictationController::Services dictationRoadServices(
    const AppModel::Services &services, DictationRoadParts parts)
{
    // The sound server is copied into both of its users, not moved like the other parts: a move
    // into the first would leave the second a null pointer.
    return {
        .recording = {std::move(parts.makeRealtimeClient), std::move(parts.makeRecordingArchive),
            services.audioCapture,
            std::make_shared<AudioCuePlayer>(
                std::make_shared<PulseAudioSoundClipLoader>(parts.soundServer)),
            std::make_shared<SystemAudioMuteController>(
                std::make_shared<PulseAudioSinkControl>(parts.soundServer)),
            services.clock},
        .sessions = std::make_shared<DictationSessionCoordinator>(),
        .inputDevices = services.inputDevices,
        .permissionAccess = services.permissionAccess,
        .keychain = services.asyncKeychain,
        .speechLeaseManager = services.speechLeaseManager,
        .textInsertion = std::move(parts.textInsertion),
        .history = std::move(parts.history),
        .vocabulary = std::move(parts.vocabulary),
        .textProcessing = std::move(parts.textProcessing),
        .askSession = services.askSession,
        .askSelection = std::move(parts.askSelection),
    };
}

// The preferences store and the hot key monitor must already be set in the services, as both are
// dereferenced here. The caller and the services share ownership of the one controller.
std::shared_ptr<DictationController> addDictationRoad(
    AppModel::Services &services, DictationController::Services road, bool askAnythingEnabled)
{
    const auto dictation = std::make_shared<DictationController>(
        std::move(road), services.preferencesStore->loadPressAndHoldEnabled(), askAnythingEnabled);
    services.dictation = dictation;
    dictation->followHotKeys(*services.hotKeyMonitor);
    return dictation;
}

} // namespace Quillo
