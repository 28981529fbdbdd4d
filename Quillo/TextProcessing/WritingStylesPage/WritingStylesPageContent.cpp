/*
 * Turns the stored writing-style preferences into the cards the page shows. The selection is
 * resolved once, before both lists are built, and every card is then marked by comparing its id
 * with that result.
 */
#include "TextProcessing/WritingStylesPage/WritingStylesPageContent.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString WritingStyleCardContent::accessibilityIdentifier() const
{
    // The prefix depends on whether `custom` is set, so a custom style that shares a built-in id
    // still gets its own identifier.
    return (custom ? u"writing-style.custom."_s : u"writing-style."_s) + id;
}

QString WritingStyleCardContent::accessibilityValue() const
{
    return L10n::string(selected ? u"writing_style.selected" : u"writing_style.not_selected");
}

WritingStylesPageContent WritingStylesPageContent::make(const WritingStylePreferences &preferences)
{
    // Uses the id of the style the lookup returns, not the stored one: a stored id that names no
    // style would otherwise leave every card unselected.
    const QString selectedID = preferences.style(preferences.selectedID).id();
    WritingStylesPageContent content;
    for (const WritingStyle &style : WritingStyle::builtInStyles()) {
        const QString prefix = u"writing_style."_s + style.id();
        content.builtIn.append({style.id(), style.title(), L10n::string(prefix + u".detail"_s),
            L10n::string(prefix + u".example"_s), std::nullopt, style.id() == selectedID});
    }
    for (const CustomWritingStyle &style : preferences.customModes)
        content.custom.append({style.id, style.name, style.instructions, std::nullopt, style,
            style.id == selectedID});
    return content;
}

} // namespace Quillo
