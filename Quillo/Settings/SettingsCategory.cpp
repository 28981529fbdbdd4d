/*
 * Builds a pane's title from its raw value, so audio looks up settings.category.audio, and fixes
 * the sidebar's order.
 */
#include "Settings/SettingsCategory.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString title(SettingsCategory category)
{
    return L10n::string(u"settings.category."_s + rawValue(category));
}

QList<SettingsCategory> sidebarCategories()
{
    return {SettingsCategory::general, SettingsCategory::shortcuts, SettingsCategory::audio,
        SettingsCategory::account};
}

} // namespace Quillo
