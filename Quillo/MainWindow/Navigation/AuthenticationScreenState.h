#pragma once

#include "Backend/QuilloAccountStatus.h"
#include "Backend/QuilloAuthenticationMethod.h"

#include <QString>

#include <optional>

namespace Quillo {

// What the sign-in screen shows, from the model's published account values alone.
struct AuthenticationScreenState
{
    enum class StatusArea {
        // The stored sign-in is being verified: an activity indicator, no method buttons.
        restoring,
        methods,
    };
    enum class ProgressLine {
        none,
        // A sign-in is being opened, or its code exchanged.
        opening,
        // The browser shows the website; the program waits for its callback.
        waiting,
    };

    StatusArea statusArea = StatusArea::methods;
    bool methodsEnabled = true;
    ProgressLine progressLine = ProgressLine::none;
    // The method button that spins; none during the code exchange.
    std::optional<QuilloAuthenticationMethod> loadingMethod;
    // The last failure; a success message is never shown here.
    std::optional<QString> failure;

    static AuthenticationScreenState of(QuilloAccountStatus status, bool authenticationPending,
        std::optional<QuilloAuthenticationMethod> authenticationMethod,
        const std::optional<QString> &settingsMessage, bool settingsMessageIsSuccess);

    bool operator==(const AuthenticationScreenState &) const = default;
};

} // namespace Quillo
