#pragma once

#include <QString>

#include <optional>

namespace Quillo {

// The settings' one message: the outcome of the user's last change, or why it was refused.
struct SettingsMessage
{
    // None while there is no message.
    std::optional<QString> text;
    // A confirmation rather than an error; false without a text.
    bool isSuccess = false;

    bool operator==(const SettingsMessage &) const = default;
};

} // namespace Quillo
