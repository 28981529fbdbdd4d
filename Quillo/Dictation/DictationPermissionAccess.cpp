/*
 * Turns the platform's accessibility and microphone checks into the callable probes of one value,
 * and maps the microphone's authorization to the permission the model reads. Each probe shares
 * ownership of its check.
 */
#include "Dictation/DictationPermissionAccess.h"

#include "Platform/AccessibilityPermission.h"

namespace Quillo {
namespace {

// The request and the wait keep their own reference, so the platform check outlives a value
// dropped while they are under way.
QCoro::Task<bool> requestAccess(std::shared_ptr<MicrophoneAccess> microphone)
{
    co_return co_await microphone->requestAccess();
}

QCoro::Task<> firstAccessibilityAnswer(std::shared_ptr<AccessibilityPermission> accessibility)
{
    co_await accessibility->firstAnswer();
}

} // namespace

MicrophonePermission microphonePermission(MicrophoneAuthorization authorization)
{
    switch (authorization) {
    case MicrophoneAuthorization::notDetermined:
        return MicrophonePermission::unknown;
    case MicrophoneAuthorization::denied:
        return MicrophonePermission::denied;
    case MicrophoneAuthorization::authorized:
        return MicrophonePermission::granted;
    }
    // Reached when no case matched: such a value counts as denied, so it neither grants access nor
    // reads as not asked yet.
    return MicrophonePermission::denied;
}

DictationPermissionAccess DictationPermissionAccess::probing(
    std::shared_ptr<AccessibilityPermission> accessibility,
    std::shared_ptr<MicrophoneAccess> microphone)
{
    // The awaited probes call free coroutines because a parameter is copied into the coroutine's
    // frame, while the captures of a coroutine lambda would go away with the lambda.
    return {
        .accessibility = [accessibility] { return accessibility->isGranted(); },
        .microphone = [microphone] { return microphonePermission(microphone->authorization()); },
        .requestMicrophone = [microphone] { return requestAccess(microphone); },
        .accessibilityAnswered
        = [accessibility] { return firstAccessibilityAnswer(accessibility); },
        .readAccessibilityAgain = [accessibility] { accessibility->readAgain(); },
    };
}

} // namespace Quillo
