#pragma once

#include "Support/RawValue.h"

#include <QList>
#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// The commands of the account menu that opens from the sidebar's account row.
enum class SidebarAccountMenuItem {
    preferences,
    feedback,
    help,
    signOut,
};

template<>
struct RawValues<SidebarAccountMenuItem>
{
    using E = SidebarAccountMenuItem;
    static constexpr std::array table {
        std::pair {E::preferences, std::u16string_view {u"preferences"}},
        std::pair {E::feedback, std::u16string_view {u"feedback"}},
        std::pair {E::help, std::u16string_view {u"help"}},
        std::pair {E::signOut, std::u16string_view {u"signOut"}},
    };
};

QString titleKey(SidebarAccountMenuItem item);
QString symbolName(SidebarAccountMenuItem item);
QString accessibilityIdentifier(SidebarAccountMenuItem item);

// The menu's two groups, in order.
const QList<QList<SidebarAccountMenuItem>> &accountMenuSections();

} // namespace Quillo
