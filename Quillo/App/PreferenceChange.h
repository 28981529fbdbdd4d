#pragma once

#include "App/AppModel.h"

#include <concepts>

namespace Quillo {

// Calls `call` each time the model publishes preferences whose `field` differs from the last it
// saw, and not when only other choices change: a view redraws only for what it shows. The
// connection ends with `context`.
template<typename T, std::invocable Call>
void connectPreferenceChange(
    const AppModel &model, T DictationPreferences::*field, QObject *context, Call call)
{
    QObject::connect(&model, &AppModel::preferencesChanged, context,
        [&model, field, call = std::move(call), shown = model.preferences().*field]() mutable {
            const T &current = model.preferences().*field;
            if (current == shown)
                return;
            shown = current;
            call();
        });
}

// The same, calling `slot` of `receiver`.
template<typename T, typename Receiver>
void connectPreferenceChange(const AppModel &model, T DictationPreferences::*field,
    Receiver *receiver, void (Receiver::*slot)())
{
    connectPreferenceChange(model, field, receiver, [receiver, slot] { (receiver->*slot)(); });
}

} // namespace Quillo
