#pragma once

#include <QObject>

#include <utility>

namespace Quillo {

// Writes a published value of `object` and emits its change signal, only when the value differs:
// a refresh that finds nothing new announces nothing.
template<typename Object, typename T, typename U>
void publish(Object &object, T &field, U &&value, void (Object::*changed)())
{
    if (field == value)
        return;
    field = std::forward<U>(value);
    Q_EMIT(object.*changed)();
}

} // namespace Quillo
