/*
 * Turns the English string table into anchored patterns, less the texts a translation may share,
 * and finds the first one that shown text fits. The constructor does the table reading, so
 * matching() only runs prepared patterns in table order.
 */
#include "Fakes/EnglishTexts.h"

#include "Fakes/SourceStringTables.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The texts of the language's table, and the name each language has in itself.
QSet<QString> textsOf(const QString &language)
{
    QSet<QString> texts;
    for (const auto &[key, text] :
        sourceStringTable(language).value_or(QList<StringsTable::Entry>()))
        texts.insert(text);
    for (const InterfaceLanguage each : allCases<InterfaceLanguage>())
        texts.insert(nativeName(each));
    return texts;
}

} // namespace

EnglishTexts::EnglishTexts(const QString &language)
{
    const QSet<QString> translated = textsOf(language);
    for (const auto &[key, english] :
        sourceStringTable(u"en"_s).value_or(QList<StringsTable::Entry>())) {
        QString literal = english;
        literal.remove(stringTablePlaceholder());
        if (translated.contains(english) || !literal.contains(QRegularExpression(u"\\p{L}"_s)))
            continue;
        // The fixed pieces are escaped and joined by ".+", so a placeholder needs at least one
        // character and takes no line break: "Hello %@" fits "Hello Ann" but not "Hello ".
        QStringList pieces;
        for (const QString &piece : english.split(stringTablePlaceholder()))
            pieces.append(QRegularExpression::escape(piece));
        texts.append({english,
            QRegularExpression(QRegularExpression::anchoredPattern(pieces.join(u".+"_s)))});
    }
}

QString EnglishTexts::matching(const QString &shown) const
{
    for (const Text &text : texts) {
        if (text.pattern.match(shown).hasMatch())
            return text.english;
    }
    return {};
}

} // namespace Quillo
