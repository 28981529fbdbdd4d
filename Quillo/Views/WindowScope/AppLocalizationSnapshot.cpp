/*
 * Derives the locale and the layout direction from L10n at each call and keeps nothing.
 */
#include "Views/WindowScope/AppLocalizationSnapshot.h"

#include "Localization/InterfaceLanguage.h"
#include "Localization/L10n.h"

namespace Quillo {

AppLocalizationSnapshot AppLocalizationSnapshot::current()
{
    // A code that matches no language leaves this empty, which gives left-to-right below.
    const std::optional<InterfaceLanguage> language
        = fromRawValue<InterfaceLanguage>(L10n::currentLanguageCode());
    const bool rightToLeft = language && isRightToLeft(*language);
    return {QLocale(L10n::localeIdentifier()), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight};
}

} // namespace Quillo
