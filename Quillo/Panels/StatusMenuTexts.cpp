/*
 * Prepares short texts for menu rows: a shortcut hint, and a value cut to a fixed width as
 * measured by the caller's font metrics.
 */
#include "Panels/StatusMenuTexts.h"

#include "Localization/L10n.h"
#include "Support/Unicode.h"

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr double valueWidthLimit = 160;

} // namespace

QString menuHint(const QList<GlobalShortcut> &shortcuts)
{
    if (shortcuts.isEmpty())
        return L10n::string(u"menu.shortcut.unset");
    return shortcuts.first().displayText();
}

QString collapsedMenuText(const QString &text)
{
    return text.simplified();
}

QString truncatedMenuValue(const QString &text, const QFontMetricsF &metrics)
{
    QString value = collapsedMenuText(text);
    if (metrics.horizontalAdvance(value) <= valueWidthLimit)
        return value;
    const QString ellipsis = u"…"_s;
    QStringList characters = Unicode::graphemes(value);
    // Whole graphemes are dropped, so no accent or joined emoji is split. The ellipsis counts
    // towards the limit and stands alone if nothing else fits.
    while (!characters.isEmpty()
        && metrics.horizontalAdvance(characters.join(QString()) + ellipsis) > valueWidthLimit)
        characters.removeLast();
    return characters.join(QString()) + ellipsis;
}

} // namespace Quillo
