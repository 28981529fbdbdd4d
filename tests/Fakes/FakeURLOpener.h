#pragma once

#include "Platform/URLOpening.h"

#include <QList>
#include <QUrl>

namespace Quillo {

// A desktop that records the URLs it is asked to open and accepts or refuses them as told.
class FakeURLOpener final : public URLOpening
{
public:
    bool openURL(const QUrl &url) override
    {
        openedURLs.append(url);
        return accepts;
    }

    bool accepts = true;
    QList<QUrl> openedURLs;
};

} // namespace Quillo
