#pragma once

#include "Platform/MicrophoneAccess.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace Quillo {

class AccessibilityPermission;

enum class MicrophonePermission {
    // The user has not been asked yet.
    unknown,
    denied,
    granted,
};

MicrophonePermission microphonePermission(MicrophoneAuthorization authorization);

// Both permissions dictation needs, as the probes answered them.
struct DictationPermissions
{
    bool accessibilityGranted = false;
    MicrophonePermission microphone = MicrophonePermission::unknown;

    bool operator==(const DictationPermissions &) const = default;
};

// The permission probes the model calls, and nothing else does. Each is replaceable, so tests
// hand the model their own.
struct DictationPermissionAccess
{
    // Whether the process is trusted for Accessibility; asks nobody. False until the platform's
    // first answer has come.
    std::function<bool()> accessibility;
    std::function<MicrophonePermission()> microphone;
    // Asks for the microphone where the system asks the user; completes on the calling thread
    // with whether access was granted. Never fails.
    std::function<QCoro::Task<bool>()> requestMicrophone;
    // Completes on the calling thread once `accessibility` follows the platform's first answer
    // (bounded by the platform); at once after that. Empty: answered from the start.
    std::function<QCoro::Task<>()> accessibilityAnswered;
    // Has the platform read the accessibility status again in the background, without waiting:
    // a reading that went unanswered is no verdict. What it reads shows in `accessibility` later.
    // Empty: the status is always current.
    std::function<void()> readAccessibilityAgain;

    // Both status probes' answers, accessibility first.
    DictationPermissions current() const { return {accessibility(), microphone()}; }

    // The default probes over the platform's checks, which the value keeps alive. The two
    // status probes answer from state the platform keeps current, so polling them is cheap.
    static DictationPermissionAccess probing(std::shared_ptr<AccessibilityPermission> accessibility,
        std::shared_ptr<MicrophoneAccess> microphone);
};

} // namespace Quillo
