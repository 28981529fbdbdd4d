#pragma once

#include "Platform/KeyEventPosting.h"

#include <QByteArray>

using Display = struct _XDisplay;

namespace Quillo {

// Key events typed through the X server's XTest extension: the left Control and Shift keys and
// the key that types "v" on the current keyboard map. Opens its own connection to the display
// on first use.
class XTestKeyEventPoster final : public KeyEventPosting
{
public:
    // `displayName` names the X display; empty means there is none.
    explicit XTestKeyEventPoster(QByteArray displayName = qgetenv("DISPLAY"));
    ~XTestKeyEventPoster() override;

    XTestKeyEventPoster(const XTestKeyEventPoster &) = delete;
    XTestKeyEventPoster &operator=(const XTestKeyEventPoster &) = delete;

    bool canPost(SyntheticKey key) override;
    void post(SyntheticKey key, bool down) override;

private:
    bool connect();
    // The keycode that types the key; 0 when the keyboard has none.
    unsigned int keycode(SyntheticKey key);

    const QByteArray displayName;
    Display *display = nullptr;
    bool connectionFailed = false;
};

} // namespace Quillo
