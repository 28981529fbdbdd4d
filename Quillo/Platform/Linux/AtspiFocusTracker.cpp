/*
 * Keeps the last focused element of each other process from AT-SPI focus events and tells from it
 * where the keyboard focus is. Events pass from handleEvent() to focusChanged(), the one place
 * that writes focusedByProcess and latestFocus, and questions go through isListening(), which
 * connects and registers if that has not succeeded yet. A remembered element is only a hint: it is
 * asked again whether it has the focus, and for a given process a breadth-first search of the
 * application's active windows follows when it has not. That search exists twice, with blocking
 * libatspi calls and as a coroutine.
 */
#include "Platform/Linux/AtspiFocusTracker.h"

#include "Platform/Linux/AtspiElement.h"
#include "Platform/Linux/AtspiObjects.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atspi/atspi.h>

#include <chrono>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace Quillo {
namespace {

constexpr char focusEvent[] = "object:state-changed:focused";
// Elements a search for the focus looks at, and how deep it goes below a window.
constexpr int searchBudget = 200;
constexpr int searchDepth = 24;

// libatspi keeps one connection per process and ends the process when it is used without one,
// so it is used only once a connection was made. A failed attempt is undone, to be tried again.
bool connectAtspi()
{
    static bool connected = false;
    if (connected)
        return true;
    const int result = atspi_init();
    // atspi_init() gives 0 for a new connection and 1 when libatspi was already initialised; both
    // are usable.
    if (result != 0 && result != 1) {
        atspi_exit();
        return false;
    }
    // Without a start-up allowance: a newly seen application gets the same time-out as all.
    atspi_set_timeout(int(AtspiElement::messagingTimeout.count()), -1);
    connected = true;
    return true;
}

// Gives what could be read: nothing when the count fails, otherwise the children before the first
// failed call, so an application that stops answering is not asked for the rest. A null child
// without an error is left out.
std::vector<AtspiObjectPointer<AtspiAccessible>> children(AtspiAccessible *accessible)
{
    std::vector<AtspiObjectPointer<AtspiAccessible>> found;
    AtspiCallError countError;
    const gint count = atspi_accessible_get_child_count(accessible, countError.out());
    if (countError)
        return found;
    for (gint index = 0; index < count; ++index) {
        AtspiCallError childError;
        AtspiObjectPointer<AtspiAccessible> child(
            atspi_accessible_get_child_at_index(accessible, index, childError.out()));
        if (childError)
            break;
        if (child)
            found.push_back(std::move(child));
    }
    return found;
}

// Takes the element by value, so the coroutine holds its own copy while it is suspended. No answer
// counts as not focused.
QCoro::Task<bool> hasFocus(AtspiBusElement element, AtspiBusElement::Deadline deadline)
{
    const auto states = co_await element.states(deadline);
    co_return states && states->has(ATSPI_STATE_FOCUSED);
}

} // namespace

AtspiFocusTracker::AtspiFocusTracker() : ownProcessId(QCoreApplication::applicationPid())
{
    // Queued with `lifetime` as its context, the call is dropped if the tracker is destroyed
    // before the event loop gets to it.
    QMetaObject::invokeMethod(
        &lifetime, [this] { isListening(); }, Qt::QueuedConnection);
}

AtspiFocusTracker::~AtspiFocusTracker()
{
    // The listener holds a bare pointer to this tracker, so it must be deregistered before the
    // tracker goes; a later event would reach a destroyed object.
    if (listener) {
        atspi_event_listener_deregister(listener, focusEvent, nullptr);
        g_object_unref(listener);
    }
}

bool AtspiFocusTracker::isListening()
{
    if (listener)
        return true;
    if (!connectAtspi())
        return false;
    listener = atspi_event_listener_new(&AtspiFocusTracker::handleEvent, this, nullptr);
    AtspiCallError error;
    if (!atspi_event_listener_register(listener, focusEvent, error.out())) {
        // Back to null, so that the next call tries again and the destructor does not deregister
        // what was never registered.
        g_object_unref(listener);
        listener = nullptr;
    }
    return listener;
}

// The callback owns the event and frees it on every path. The AtspiElement takes its own reference
// to the source, so it can outlive the event.
void AtspiFocusTracker::handleEvent(AtspiEvent *event, void *tracker)
{
    if (event->source) {
        // Asked of the bus, not of the application: this may be our own process.
        if (const auto processId = AtspiElement::processIdOf(event->source)) {
            // `detail1` is nonzero when the state was gained and 0 when it was lost.
            static_cast<AtspiFocusTracker *>(tracker)->focusChanged(
                std::make_shared<AtspiElement>(event->source), *processId, event->detail1 != 0);
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// A gain overwrites, while a loss erases only a matching element, so the order of the two events
// of one move does not matter: when the focus goes from A to B and B's gain arrives first, A's
// loss no longer matches the stored B and leaves it in place.
void AtspiFocusTracker::focusChanged(
    const std::shared_ptr<AtspiElement> &element, qint64 processId, bool focused)
{
    if (processId == ownProcessId)
        return;
    if (focused) {
        focusedByProcess[processId] = element;
        latestFocus = element;
        // Applications that quit leave their last focus behind.
        std::erase_if(focusedByProcess, [](const auto &entry) {
            return !AtspiElement::processIdOf(entry.second->accessible());
        });
        return;
    }
    const auto known = focusedByProcess.find(processId);
    if (known != focusedByProcess.end() && known->second->isSameElement(*element))
        focusedByProcess.erase(known);
    if (latestFocus && latestFocus->isSameElement(*element))
        latestFocus.reset();
}

std::shared_ptr<AccessibleElement> AtspiFocusTracker::focusedElement(qint64 processId)
{
    if (processId == ownProcessId || !isListening())
        return nullptr;
    const auto known = focusedByProcess.find(processId);
    // A loss may not have been delivered yet, so the element itself is asked before it is
    // returned.
    if (known != focusedByProcess.end() && known->second->isFocused())
        return known->second;
    return searchFocus(processId);
}

QCoro::Task<std::optional<AtspiBusElement>> AtspiFocusTracker::focusedBusElement(
    qint64 processId, AtspiBusElement::Deadline deadline)
{
    if (processId == ownProcessId || !isListening())
        co_return std::nullopt;
    const auto known = focusedByProcess.find(processId);
    // Taken out before the first co_await: events handled while this coroutine is suspended can
    // change the map and invalidate `known`.
    const auto element
        = known != focusedByProcess.end() ? AtspiBusElement::of(*known->second) : std::nullopt;
    if (element) {
        const bool focused = co_await hasFocus(*element, deadline);
        if (focused)
            co_return element;
    }
    co_return co_await searchBusFocus(processId, deadline);
}

// No search stands behind this one: without a gain since listening began, or after the latest
// element lost the focus, the answer is null.
std::shared_ptr<AccessibleElement> AtspiFocusTracker::systemFocusedElement()
{
    if (!isListening() || !latestFocus || !latestFocus->isFocused())
        return nullptr;
    return latestFocus;
}

std::shared_ptr<AtspiElement> AtspiFocusTracker::searchFocus(qint64 processId) const
{
    const AtspiObjectPointer<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    // The search as a whole gets one messaging time-out; each element's calls are watched like
    // any others.
    const auto deadline = std::chrono::steady_clock::now() + AtspiElement::messagingTimeout;
    for (const auto &application : children(desktop.get())) {
        if (AtspiElement::processIdOf(application.get()) != processId)
            continue;
        // Breadth first from the active windows, so that a field near the top is found
        // before the budget runs out.
        std::deque<std::pair<AtspiObjectPointer<AtspiAccessible>, int>> pending;
        {
            // This stretch covers listing the windows and ends with the block, before each element
            // below starts a stretch of its own.
            const AtspiElement::Calls calls(application.get());
            if (!calls.allowed())
                return nullptr;
            for (auto &window : children(application.get())) {
                if (atspiHasState(window.get(), ATSPI_STATE_ACTIVE))
                    pending.emplace_back(std::move(window), 0);
            }
        }
        for (int examined = 0; !pending.empty() && examined < searchBudget
             && std::chrono::steady_clock::now() < deadline;
             ++examined) {
            auto [element, depth] = std::move(pending.front());
            pending.pop_front();
            const AtspiElement::Calls calls(element.get());
            if (!calls.allowed())
                return nullptr;
            const AtspiObjectPointer<AtspiStateSet> states(
                atspi_accessible_get_state_set(element.get()));
            if (!states)
                continue;
            if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
                return std::make_shared<AtspiElement>(element.get());
            const bool shown = atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
            // Windows have depth 0: an element at depth 23 still queues its children at 24, and
            // one at 24 is examined but not opened further. Nothing is queued from below an
            // element that is not showing.
            if (shown && depth < searchDepth) {
                for (auto &child : children(element.get()))
                    pending.emplace_back(std::move(child), depth + 1);
            }
        }
        // Only the first application found for the process is searched.
        return nullptr;
    }
    return nullptr;
}

// The search of searchFocus() with asynchronous calls, which end by the deadline.
QCoro::Task<std::optional<AtspiBusElement>> AtspiFocusTracker::searchBusFocus(
    qint64 processId, AtspiBusElement::Deadline deadline)
{
    const auto applications = co_await AtspiBusElement::desktop().children(deadline);
    if (!applications)
        co_return std::nullopt;
    for (const AtspiBusElement &application : *applications) {
        const auto applicationProcess
            = co_await AtspiBusElement::processIdOf(application.service(), deadline);
        if (applicationProcess != processId)
            continue;
        std::deque<std::pair<AtspiBusElement, int>> pending;
        const auto windows = co_await application.children(deadline);
        for (const AtspiBusElement &window : windows.value_or(QList<AtspiBusElement>())) {
            const auto states = co_await window.states(deadline);
            if (states && states->has(ATSPI_STATE_ACTIVE))
                pending.emplace_back(window, 0);
        }
        for (int examined = 0; !pending.empty() && examined < searchBudget
             && std::chrono::steady_clock::now() < deadline;
             ++examined) {
            // Copied, not referenced: pop_front() destroys the entry, while the element is needed
            // across the calls below.
            const AtspiBusElement element = pending.front().first;
            const int depth = pending.front().second;
            pending.pop_front();
            const auto states = co_await element.states(deadline);
            if (!states)
                continue;
            if (states->has(ATSPI_STATE_FOCUSED))
                co_return element;
            if (states->has(ATSPI_STATE_SHOWING) && depth < searchDepth) {
                const auto found = co_await element.children(deadline);
                for (const AtspiBusElement &child : found.value_or(QList<AtspiBusElement>()))
                    pending.emplace_back(child, depth + 1);
            }
        }
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

} // namespace Quillo
