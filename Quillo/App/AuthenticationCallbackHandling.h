#pragma once

#include <QUrl>

namespace Quillo {

// Takes the URLs the browser hands back to the program (scheme "quillo") while a sign-in waits
// for its callback.
class AuthenticationCallbackHandling
{
public:
    virtual ~AuthenticationCallbackHandling() = default;

    // True when `url` was the valid callback of the pending sign-in and was taken; any other URL
    // is ignored without a message.
    virtual bool handleAuthenticationCallback(const QUrl &url) = 0;
};

} // namespace Quillo
