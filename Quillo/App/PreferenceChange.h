#pragma once

#include "App/AppModel.h"

namespace Quillo {

// Calls `slot` of `receiver` each time the model publishes preferences whose `field` differs
// from the last it saw, and not when only other choices change: a view redraws only for what it
// shows. The connection ends with the receiver.
template<typename T, typename Receiver>
void connectPreferenceChange(const AppModel &model, T DictationPreferences::*field,
    Receiver *receiver, void (Receiver::*slot)())
{
    QObject::connect(&model, &AppModel::preferencesChanged, receiver,
        [&model, field, receiver, slot, shown = model.preferences().*field]() mutable {
            const T &current = model.preferences().*field;
            if (current == shown)
                return;
            shown = current;
            (receiver->*slot)();
        });
}

} // namespace Quillo
