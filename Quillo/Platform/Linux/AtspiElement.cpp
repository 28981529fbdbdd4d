/*
 * Works on elements through libatspi's synchronous calls, which hold the calling thread until the
 * application answers or the time-out ends. Methods that question the application therefore first
 * create a Calls guard: its constructor decides whether the application may be asked, and its
 * destructor measures how long the whole operation took. A slow application is then left alone for
 * a while, and operations on its other elements give up at once. The tables of quiet applications
 * and of process ids are shared by all elements and keyed by bus name.
 */
#include "Platform/Linux/AtspiElement.h"

#include "Platform/Linux/AtspiObjects.h"
#include "Platform/Linux/AtspiPaths.h"
#include "Platform/Linux/AtspiTextOffsets.h"

#include <QCoreApplication>
#include <QHash>

#include <atspi/atspi.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Quillo {
namespace {

// Enough for any real window nesting; ends a walk through a tree that loops.
constexpr int windowSearchLength = 256;

// For strings that GLib allocated, which must go back through g_free() and not delete.
struct StringFree
{
    void operator()(gchar *text) const { g_free(text); }
};

// Calls that together take this long mark their application as not answering.
constexpr auto unresponsiveAfter = AtspiElement::messagingTimeout * 9 / 10;
// Runs from the end of the slow operation, not from its start.
constexpr std::chrono::seconds quietPeriod {3};

// Applications that kept calls waiting, and until when they are left alone.
QHash<QByteArray, std::chrono::steady_clock::time_point> &quietApplications()
{
    static QHash<QByteArray, std::chrono::steady_clock::time_point> applications;
    return applications;
}

// Null when the element has no application or the application's connection is gone. The string
// belongs to the application object, so callers compare or copy it at once.
const char *busName(AtspiAccessible *accessible)
{
    const AtspiApplication *application = accessible->parent.app;
    return application && application->bus ? application->bus_name : nullptr;
}

// Uses up the caller's reference: the new element takes one of its own, and the one received is
// released. Passing a borrowed pointer would release a reference that belongs to someone else.
std::shared_ptr<AccessibleElement> adopt(AtspiAccessible *accessible)
{
    if (!accessible)
        return nullptr;
    auto element = std::make_shared<AtspiElement>(accessible);
    g_object_unref(accessible);
    return element;
}

} // namespace

// Takes a reference of its own, released in the destructor; the caller keeps the one it had.
AtspiElement::AtspiElement(AtspiAccessible *accessible)
    : handle(static_cast<AtspiAccessible *>(g_object_ref(accessible)))
{ }

AtspiElement::~AtspiElement()
{
    g_object_unref(handle);
}

// Returned by reference because AtspiBusElement::processIdOf() reads and fills the same table. A
// bus does not give a unique name out twice while it runs, so an entry cannot come to mean another
// process.
QHash<QByteArray, qint64> &AtspiElement::knownProcessIds()
{
    static QHash<QByteArray, qint64> processes;
    return processes;
}

std::optional<qint64> AtspiElement::processIdOf(AtspiAccessible *accessible)
{
    QHash<QByteArray, qint64> &processes = knownProcessIds();
    const char *name = busName(accessible);
    if (!name)
        return std::nullopt;
    const QByteArray key(name);
    if (const auto known = processes.constFind(key); known != processes.cend())
        return *known;
    AtspiCallError error;
    const guint process = atspi_accessible_get_process_id(accessible, error.out());
    // Nothing is stored on an error, so the next call asks again.
    if (error)
        return std::nullopt;
    processes.insert(key, qint64(process));
    return qint64(process);
}

// The process id is looked up before the other constructor starts the clock, so that time is not
// counted. A null bus name becomes an empty array, which is refused there.
AtspiElement::Calls::Calls(AtspiAccessible *accessible)
    : Calls(QByteArray(busName(accessible)), processIdOf(accessible))
{ }

AtspiElement::Calls::Calls(const QByteArray &uniqueName, std::optional<qint64> processId)
    : start(std::chrono::steady_clock::now())
{
    // This program's own elements are refused as well: a blocking call to itself could wait for an
    // answer that the blocked thread would have to give.
    if (uniqueName.isEmpty() || !processId || *processId == QCoreApplication::applicationPid())
        return;
    application = uniqueName;
    QHash<QByteArray, std::chrono::steady_clock::time_point> &quiet = quietApplications();
    if (const auto until = quiet.constFind(application); until != quiet.cend()) {
        if (start < *until)
            return;
        // The quiet period is over, so the application gets another chance; if it is still slow,
        // the destructor enters it again.
        quiet.remove(application);
    }
    permitted = true;
}

AtspiElement::Calls::~Calls()
{
    const auto now = std::chrono::steady_clock::now();
    // With a time-out of 1 s the mark would be 900 ms, so one call that times out is enough to
    // reach it. A guard that was refused enters nothing, and so does not prolong a quiet period.
    if (permitted && now - start >= unresponsiveAfter)
        quietApplications().insert(application, now + quietPeriod);
}

AccessibilityError AtspiElement::failure() const
{
    // Told apart afterwards: a bus name that is still there means that the call failed or was held
    // back, a missing one that the application has left.
    return busName(handle) ? AccessibilityError::communicationFailed
                           : AccessibilityError::applicationGone;
}

AccessibleRole AtspiElement::role() const
{
    const Calls calls(handle);
    if (!calls.allowed())
        return AccessibleRole::other;
    AtspiCallError error;
    const AtspiRole role = atspi_accessible_get_role(handle, error.out());
    // `other` thus also stands for a role that could not be read.
    if (error)
        return AccessibleRole::other;
    switch (role) {
    case ATSPI_ROLE_ENTRY:
        return AccessibleRole::textField;
    case ATSPI_ROLE_TEXT:
        // This role covers fields of one line and of many, so the state has to decide.
        return atspiHasState(handle, ATSPI_STATE_MULTI_LINE) ? AccessibleRole::textArea
                                                             : AccessibleRole::textField;
    case ATSPI_ROLE_PASSWORD_TEXT:
        return AccessibleRole::secureTextField;
    case ATSPI_ROLE_COMBO_BOX:
        return AccessibleRole::comboBox;
    case ATSPI_ROLE_DOCUMENT_WEB:
        return AccessibleRole::webArea;
    case ATSPI_ROLE_TERMINAL:
        return AccessibleRole::terminal;
    default:
        return AccessibleRole::other;
    }
}

std::shared_ptr<AccessibleElement> AtspiElement::parent() const
{
    const Calls calls(handle);
    if (!calls.allowed())
        return nullptr;
    AtspiCallError error;
    AtspiAccessible *parent = atspi_accessible_get_parent(handle, error.out());
    // A pointer that came along with an error still carries a reference, which is released here.
    if (error) {
        if (parent)
            g_object_unref(parent);
        return nullptr;
    }
    return adopt(parent);
}

std::shared_ptr<AccessibleElement> AtspiElement::window() const
{
    const Calls calls(handle);
    if (!calls.allowed())
        return nullptr;
    // The window is the ancestor right below the application's root.
    AtspiObjectPointer<AtspiAccessible> current(
        static_cast<AtspiAccessible *>(g_object_ref(handle)));
    // From a button in a panel in a frame, the third step finds the application's root above the
    // frame and returns the frame.
    for (int step = 0; step < windowSearchLength; ++step) {
        // The start is the application's root itself, which lies in no window.
        if (std::strcmp(current->parent.path, atspiApplicationRootPath) == 0)
            return nullptr;
        AtspiCallError error;
        AtspiObjectPointer<AtspiAccessible> parent(
            atspi_accessible_get_parent(current.get(), error.out()));
        if (error || !parent)
            return nullptr;
        if (std::strcmp(parent->parent.path, atspiApplicationRootPath) == 0)
            return std::make_shared<AtspiElement>(current.get());
        // The move releases the element just left, so the walk holds no more than it needs.
        current = std::move(parent);
    }
    return nullptr;
}

// Needs no Calls guard; the guard itself relies on this lookup to be created.
std::optional<qint64> AtspiElement::processId() const
{
    return processIdOf(handle);
}

// Compares bus name and path, since two libatspi objects can stand for one element. Nothing is
// asked of the application. Once it is gone the result is false, even for an element compared with
// itself.
bool AtspiElement::isSameElement(const AccessibleElement &other) const
{
    const auto *element = dynamic_cast<const AtspiElement *>(&other);
    if (!element)
        return false;
    const char *name = busName(handle);
    const char *otherName = busName(element->handle);
    return name && otherName && std::strcmp(name, otherName) == 0
        && std::strcmp(handle->parent.path, element->handle->parent.path) == 0;
}

Result<bool, AccessibilityError> AtspiElement::isTextSettable() const
{
    const Calls calls(handle);
    if (!calls.allowed())
        return failure();
    const AtspiObjectPointer<AtspiEditableText> editable(
        atspi_accessible_get_editable_text_iface(handle));
    // A missing interface is an answer, not a failure; missing states are a failure.
    if (!editable)
        return false;
    const AtspiObjectPointer<AtspiStateSet> states(atspi_accessible_get_state_set(handle));
    if (!states)
        return failure();
    return bool(atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE));
}

// Deletes the selection, then inserts at its start. The reads that can fail come before the
// deletion, so their failure leaves the field as it was; a failure of the insertion leaves the
// selected text deleted.
std::optional<AccessibilityError> AtspiElement::replaceSelectedText(const QString &text)
{
    const Calls calls(handle);
    if (!calls.allowed())
        return failure();
    const AtspiObjectPointer<AtspiText> textInterface(atspi_accessible_get_text_iface(handle));
    const AtspiObjectPointer<AtspiEditableText> editable(
        atspi_accessible_get_editable_text_iface(handle));
    if (!textInterface || !editable)
        return AccessibilityError::refused;

    // The toolkit is a property of the application's root element.
    AtspiCallError applicationError;
    const AtspiObjectPointer<AtspiAccessible> application(
        atspi_accessible_get_application(handle, applicationError.out()));
    if (applicationError || !application)
        return failure();
    AtspiCallError toolkitError;
    const std::unique_ptr<gchar, StringFree> toolkit(
        atspi_accessible_get_toolkit_name(application.get(), toolkitError.out()));
    if (toolkitError)
        return failure();
    const AtspiTextCounting counting = atspiTextCounting(toolkit.get());

    AtspiCallError selectionsError;
    const gint selections = atspi_text_get_n_selections(textInterface.get(), selectionsError.out());
    if (selectionsError)
        return failure();
    gint start = 0;
    gint end = 0;
    if (selections > 0) {
        AtspiCallError rangeError;
        AtspiRange *range = atspi_text_get_selection(textInterface.get(), 0, rangeError.out());
        if (rangeError || !range) {
            // The range may be null here, which g_free() accepts.
            g_free(range);
            return failure();
        }
        start = std::min(range->start_offset, range->end_offset);
        end = std::max(range->start_offset, range->end_offset);
        g_free(range);
    } else {
        AtspiCallError caretError;
        // With start and end equal, the deletion below is skipped and the text goes in at the
        // caret.
        start = end = atspi_text_get_caret_offset(textInterface.get(), caretError.out());
        if (caretError)
            return failure();
    }

    // In "hello world" with 6 to 11 selected, five units are deleted and the new text goes in at
    // 6.
    if (end > start) {
        AtspiCallError deleteError;
        const bool deleted
            = atspi_editable_text_delete_text(editable.get(), start, end, deleteError.out());
        if (deleteError)
            return failure();
        // No error but a false result: the application answered and declined.
        if (!deleted)
            return AccessibilityError::refused;
    }
    const QByteArray utf8 = text.toUtf8();
    // Counted from the QString in the bridge's unit, not taken from the size of the UTF-8 bytes
    // that are sent.
    const gint length = gint(atspiInsertionLength(text, counting));
    AtspiCallError insertError;
    const bool inserted = atspi_editable_text_insert_text(
        editable.get(), start, utf8.constData(), length, insertError.out());
    if (insertError)
        return failure();
    if (!inserted)
        return AccessibilityError::refused;
    // Qt leaves the caret at the end of the field; the text is in, so a caret that stays
    // there is no failure of the write.
    const gint after = start + gint(atspiOffsetLength(text, counting));
    // With start 6 and five units inserted, the caret goes to 11. The error is collected but not
    // looked at.
    AtspiCallError caretError;
    atspi_text_set_caret_offset(textInterface.get(), after, caretError.out());
    return std::nullopt;
}

bool AtspiElement::isFocused() const
{
    const Calls calls(handle);
    return calls.allowed() && atspiHasState(handle, ATSPI_STATE_FOCUSED);
}

bool AtspiElement::canTakeFocus() const
{
    const Calls calls(handle);
    if (!calls.allowed())
        return false;
    // takeFocus() works through this interface, so the state alone is not enough.
    const AtspiObjectPointer<AtspiComponent> component(
        atspi_accessible_get_component_iface(handle));
    return component && atspiHasState(handle, ATSPI_STATE_FOCUSABLE);
}

bool AtspiElement::takeFocus()
{
    const Calls calls(handle);
    if (!calls.allowed())
        return false;
    const AtspiObjectPointer<AtspiComponent> component(
        atspi_accessible_get_component_iface(handle));
    if (!component)
        return false;
    AtspiCallError error;
    // The error is tested second because the call has to fill it first.
    return atspi_component_grab_focus(component.get(), error.out()) && !error;
}

} // namespace Quillo
