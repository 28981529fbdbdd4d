#include "Panels/StatusMenuTexts.h"

#include "Localization/L10n.h"
#include "Support/Unicode.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr double valueWidthLimit = 160;

QString hintSymbol(const QString &word)
{
    if (word == u"Fn")
        return u"Fn "_s;
    if (word == u"Control")
        return u"⌃"_s;
    if (word == u"Option")
        return u"⌥"_s;
    if (word == u"Command")
        return u"⌘"_s;
    if (word == u"Shift")
        return u"⇧"_s;
    if (word == u"Left Shift")
        return L10n::string(u"menu.shortcut.left_shift");
    if (word == u"Right Shift")
        return L10n::string(u"menu.shortcut.right_shift");
    if (word == u"Space")
        return u"␣"_s;
    return word;
}

} // namespace

QString menuHint(const QList<GlobalShortcut> &shortcuts)
{
    if (shortcuts.isEmpty())
        return L10n::string(u"menu.shortcut.unset");
    QString hint;
    for (const QString &word : shortcuts.first().displayComponents())
        hint += hintSymbol(word);
    // Spaces and tabs only: a key label may end in other white space of its own.
    static const QRegularExpression outerBlanks(u"^[ \\t]+|[ \\t]+$"_s);
    return hint.remove(outerBlanks);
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
    while (!characters.isEmpty()
        && metrics.horizontalAdvance(characters.join(QString()) + ellipsis) > valueWidthLimit)
        characters.removeLast();
    return characters.join(QString()) + ellipsis;
}

} // namespace Quillo
