/*
 * Turns a selection's availability into one localized line, with the length only when text was
 * selected.
 */
#include "Ask/Exchange/AskSelectionContext.h"

#include "Localization/L10n.h"
#include "Support/Unicode.h"

#include <QLocale>

namespace Quillo {

QString AskSelectionContext::statusText() const
{
    switch (availability) {
    case Availability::selected:
        // Scalars, not QString's UTF-16 units: a single U+1F600 counts as 1, not 2.
        return L10n::format(u"ask.selection.count",
            {QLocale(L10n::localeIdentifier()).toString(Unicode::scalarCount(text))});
    case Availability::none:
        return L10n::string(u"ask.selection.none");
    case Availability::unavailable:
        break;
    }
    return L10n::string(u"ask.selection.unavailable");
}

} // namespace Quillo
