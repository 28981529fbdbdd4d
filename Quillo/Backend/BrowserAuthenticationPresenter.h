#pragma once

#include "Platform/URLOpening.h"

#include <QUrl>

namespace Quillo {

// Shows the sign-in website in the user's default browser; sign-in never happens inside the
// program.
class BrowserAuthenticationPresenting
{
public:
    virtual ~BrowserAuthenticationPresenting() = default;

    // True when the desktop accepted the URL. Main thread.
    virtual bool open(const QUrl &url) = 0;
};

class BrowserAuthenticationPresenter final : public BrowserAuthenticationPresenting
{
public:
    explicit BrowserAuthenticationPresenter(URLOpening &workspace);

    bool open(const QUrl &url) override;

private:
    URLOpening &workspace;
};

} // namespace Quillo
