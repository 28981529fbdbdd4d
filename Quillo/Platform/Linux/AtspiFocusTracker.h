#pragma once

#include "Platform/AccessibilityFocus.h"

#include <QObject>

#include <map>
#include <memory>

using AtspiEvent = struct _AtspiEvent;
using AtspiEventListener = struct _AtspiEventListener;

namespace Quillo {

class AtspiElement;

// The keyboard focus of other applications on the AT-SPI bus, kept current by listening to
// their focus events ("object:state-changed:focused"); the events arrive through the GLib main
// context that the main thread's Qt event loop runs. Listening starts on the event loop's turn
// after construction, so building it contacts nobody. An application whose focus came before
// the listening began is searched for its focused element instead, within its active window
// and a bounded number of elements. This process's own focus is ignored.
class AtspiFocusTracker final : public AccessibilityFocus
{
public:
    AtspiFocusTracker();
    ~AtspiFocusTracker() override;

    AtspiFocusTracker(const AtspiFocusTracker &) = delete;
    AtspiFocusTracker &operator=(const AtspiFocusTracker &) = delete;

    std::shared_ptr<AccessibleElement> focusedElement(qint64 processId) override;
    std::shared_ptr<AccessibleElement> systemFocusedElement() override;

    // Whether the focus events are coming in: the AT-SPI bus was reached.
    bool isListening();

private:
    static void handleEvent(AtspiEvent *event, void *tracker);
    void focusChanged(const std::shared_ptr<AtspiElement> &element, qint64 processId, bool focused);
    std::shared_ptr<AtspiElement> searchFocus(qint64 processId) const;

    const qint64 ownProcessId;
    QObject lifetime;
    AtspiEventListener *listener = nullptr;
    std::map<qint64, std::shared_ptr<AtspiElement>> focusedByProcess;
    std::shared_ptr<AtspiElement> latestFocus;
};

} // namespace Quillo
