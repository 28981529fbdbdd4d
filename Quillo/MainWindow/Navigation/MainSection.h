#pragma once

#include "Support/RawValue.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// The pages of the main window, in the sidebar's order.
enum class MainSection {
    home,
    writingStyle,
    translation,
    vocabulary,
    history,
};

template<>
struct RawValues<MainSection>
{
    using E = MainSection;
    static constexpr std::array table {
        std::pair {E::home, std::u16string_view {u"home"}},
        std::pair {E::writingStyle, std::u16string_view {u"writingStyle"}},
        std::pair {E::translation, std::u16string_view {u"translation"}},
        std::pair {E::vocabulary, std::u16string_view {u"vocabulary"}},
        std::pair {E::history, std::u16string_view {u"history"}},
    };
};

// The page's title in the interface language in force, looked up on every call.
QString title(MainSection section);

} // namespace Quillo
