#pragma once

#include "Support/RawValue.h"

#include <QList>
#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// A pane of the settings window. `ai` holds the Ask settings, which are never shown.
enum class SettingsCategory {
    general,
    shortcuts,
    audio,
    ai,
    account,
};

template<>
struct RawValues<SettingsCategory>
{
    using E = SettingsCategory;
    static constexpr std::array table {
        std::pair {E::general, std::u16string_view {u"general"}},
        std::pair {E::shortcuts, std::u16string_view {u"shortcuts"}},
        std::pair {E::audio, std::u16string_view {u"audio"}},
        std::pair {E::ai, std::u16string_view {u"ai"}},
        std::pair {E::account, std::u16string_view {u"account"}},
    };
};

// The pane's name in the interface language in force.
QString title(SettingsCategory category);

// The panes the settings sidebar lists, in order; never `ai`.
QList<SettingsCategory> sidebarCategories();

} // namespace Quillo
