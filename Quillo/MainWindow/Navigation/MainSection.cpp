/*
 * Maps a page to its localization key and looks the text up at once, without caching it.
 */
#include "MainWindow/Navigation/MainSection.h"

#include "Localization/L10n.h"

namespace Quillo {

QString title(MainSection section)
{
    switch (section) {
    case MainSection::home:
        return L10n::string(u"navigation.home");
    case MainSection::writingStyle:
        return L10n::string(u"writing_style.title");
    case MainSection::translation:
        return L10n::string(u"translation.page.title");
    case MainSection::vocabulary:
        return L10n::string(u"vocabulary.title");
    case MainSection::history:
        return L10n::string(u"navigation.history");
    }
    // Without a default case above, the compiler can warn when a new page has no title.
    Q_UNREACHABLE();
}

} // namespace Quillo
