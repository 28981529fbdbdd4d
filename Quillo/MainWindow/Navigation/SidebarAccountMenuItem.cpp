/*
 * Holds the fixed facts about the account menu's items: the localization key, symbol name and
 * accessibility identifier of each, and how they are grouped. The functions keep no state besides
 * the list of groups.
 */
#include "MainWindow/Navigation/SidebarAccountMenuItem.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString titleKey(SidebarAccountMenuItem item)
{
    switch (item) {
    case SidebarAccountMenuItem::preferences:
        return u"account.menu.preferences"_s;
    case SidebarAccountMenuItem::feedback:
        return u"account.menu.feedback"_s;
    case SidebarAccountMenuItem::help:
        return u"account.menu.help"_s;
    case SidebarAccountMenuItem::signOut:
        return u"account.sign_out"_s;
    }
    Q_UNREACHABLE();
}

QString symbolName(SidebarAccountMenuItem item)
{
    switch (item) {
    case SidebarAccountMenuItem::preferences:
        return u"gearshape"_s;
    case SidebarAccountMenuItem::feedback:
        return u"envelope"_s;
    case SidebarAccountMenuItem::help:
        return u"questionmark.circle"_s;
    case SidebarAccountMenuItem::signOut:
        return u"rectangle.portrait.and.arrow.right"_s;
    }
    Q_UNREACHABLE();
}

QString accessibilityIdentifier(SidebarAccountMenuItem item)
{
    // Built from the raw value, so preferences gives "sidebar.account.preferences"; renaming a raw
    // value changes the identifier with it.
    return u"sidebar.account."_s + rawValue(item);
}

const QList<QList<SidebarAccountMenuItem>> &accountMenuSections()
{
    // Made on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<QList<SidebarAccountMenuItem>> sections {
        {SidebarAccountMenuItem::preferences, SidebarAccountMenuItem::feedback},
        {SidebarAccountMenuItem::help, SidebarAccountMenuItem::signOut},
    };
    return sections;
}

} // namespace Quillo
