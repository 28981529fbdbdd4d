#pragma once

#include <atspi/atspi.h>

#include <memory>

namespace Quillo {

// Ownership of the GLib objects libatspi hands out.

template<typename Object>
struct AtspiObjectUnref
{
    void operator()(Object *object) const { g_object_unref(object); }
};

template<typename Object>
using AtspiObjectPointer = std::unique_ptr<Object, AtspiObjectUnref<Object>>;

// A GError that a call may fill in, freed with it.
class AtspiCallError
{
public:
    AtspiCallError() = default;
    ~AtspiCallError()
    {
        if (error)
            g_error_free(error);
    }
    AtspiCallError(const AtspiCallError &) = delete;
    AtspiCallError &operator=(const AtspiCallError &) = delete;

    GError **out() { return &error; }
    explicit operator bool() const { return error; }

private:
    GError *error = nullptr;
};

// Whether the element's state set holds `state`. The state set of an element whose application
// has gone is empty; a failed call gives none at all.
inline bool atspiHasState(AtspiAccessible *accessible, AtspiStateType state)
{
    const AtspiObjectPointer<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), state);
}

} // namespace Quillo
