#pragma once

#include <QUrl>

namespace Quillo {

// Hands a URL to the desktop, which opens it in the user's default program for its scheme
// (a web page in the default browser).
class URLOpening
{
public:
    virtual ~URLOpening() = default;

    // True when the desktop accepted the URL.
    virtual bool openURL(const QUrl &url) = 0;
};

} // namespace Quillo
