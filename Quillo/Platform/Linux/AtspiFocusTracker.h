#pragma once

#include "Platform/AccessibilityFocus.h"
#include "Platform/Linux/AtspiBusElement.h"

#include <QObject>

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>

using AtspiEvent = struct _AtspiEvent;
using AtspiEventListener = struct _AtspiEventListener;

namespace Quillo {

class AtspiElement;

// The keyboard focus of other applications on the AT-SPI bus, kept current by listening to
// their focus events ("object:state-changed:focused"); the events arrive through the GLib main
// context that the main thread's Qt event loop runs. Listening starts on the event loop's turn
// after construction, so building it contacts nobody. An application whose focus came before
// the listening began is searched for its focused element instead, within its active window
// and a bounded number of elements: for one messaging time-out through libatspi, until the
// caller's deadline with asynchronous calls. This process's own focus is ignored.
//
// The focus is asked for in two ways that find the same element: through libatspi, whose calls
// wait for their answers, or with asynchronous D-Bus calls, while the calling thread goes on
// with its events.
class AtspiFocusTracker final : public AccessibilityFocus
{
public:
    AtspiFocusTracker();
    ~AtspiFocusTracker() override;

    AtspiFocusTracker(const AtspiFocusTracker &) = delete;
    AtspiFocusTracker &operator=(const AtspiFocusTracker &) = delete;

    std::shared_ptr<AccessibleElement> focusedElement(qint64 processId) override;
    std::shared_ptr<AccessibleElement> systemFocusedElement() override;
    // What focusedElement() finds, asked with asynchronous calls that end by `deadline`, and
    // without leaving alone an application that was slow to answer. The tracker must outlive
    // the task.
    QCoro::Task<std::optional<AtspiBusElement>> focusedBusElement(
        qint64 processId, AtspiBusElement::Deadline deadline);

    // Whether the focus events are coming in: the AT-SPI bus was reached.
    bool isListening();

private:
    static void handleEvent(AtspiEvent *event, void *tracker);
    void focusChanged(const std::shared_ptr<AtspiElement> &element, qint64 processId, bool focused);
    std::shared_ptr<AtspiElement> searchFocus(qint64 processId) const;
    static QCoro::Task<std::optional<AtspiBusElement>> searchBusFocus(
        qint64 processId, AtspiBusElement::Deadline deadline);

    const qint64 ownProcessId;
    QObject lifetime;
    AtspiEventListener *listener = nullptr;
    std::map<qint64, std::shared_ptr<AtspiElement>> focusedByProcess;
    std::shared_ptr<AtspiElement> latestFocus;
};

} // namespace Quillo
