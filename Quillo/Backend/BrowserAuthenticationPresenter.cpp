/*
 * Passes each URL on to `workspace`, held by reference, which must outlive this object.
 */
#include "Backend/BrowserAuthenticationPresenter.h"

namespace Quillo {

BrowserAuthenticationPresenter::BrowserAuthenticationPresenter(URLOpening &workspace)
    : workspace(workspace)
{ }

bool BrowserAuthenticationPresenter::open(const QUrl &url)
{
    return workspace.openURL(url);
}

} // namespace Quillo
