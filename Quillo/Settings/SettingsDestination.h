#pragma once

#include "Settings/SettingsCategory.h"
#include "Support/RawValue.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// A place in the settings window that another part of the program opens it at. An absent
// destination shows the settings without moving in them.
enum class SettingsDestination {
    general,
    accessibility,
    microphone,
    account,
    soniox,
    openAI,
    shortcuts,
    audio,
    askAnything,
};

template<>
struct RawValues<SettingsDestination>
{
    using E = SettingsDestination;
    static constexpr std::array table {
        std::pair {E::general, std::u16string_view {u"general"}},
        std::pair {E::accessibility, std::u16string_view {u"permissions.accessibility"}},
        std::pair {E::microphone, std::u16string_view {u"permissions.microphone"}},
        std::pair {E::account, std::u16string_view {u"account"}},
        std::pair {E::soniox, std::u16string_view {u"api.soniox"}},
        std::pair {E::openAI, std::u16string_view {u"api.openai"}},
        std::pair {E::shortcuts, std::u16string_view {u"shortcuts"}},
        std::pair {E::audio, std::u16string_view {u"audio"}},
        std::pair {E::askAnything, std::u16string_view {u"askAnything"}},
    };
};

// The pane that holds the destination.
SettingsCategory category(SettingsDestination destination);

// The localization key of the help window's button that opens the destination. The account's
// button shares the speech service's key.
QString helpActionKey(SettingsDestination destination);

} // namespace Quillo
