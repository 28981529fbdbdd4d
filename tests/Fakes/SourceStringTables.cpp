/*
 * Finds the string tables under the Resources folder next to the tests' source folder, and reads
 * and parses them from there. The list of identifiers and the parsing both build paths through
 * sourceStringTablePath(), so they agree on where a table lies.
 */
#include "Fakes/SourceStringTables.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QString resourcesPath()
{
    return QDir::cleanPath(QStringLiteral(QUILLO_TESTS_SOURCE_DIR) + u"/../Resources"_s);
}

} // namespace

const QRegularExpression &stringTablePlaceholder()
{
    // Takes "%@", "%2$lld" and "%.1f", but no field width such as "%5d".
    static const QRegularExpression placeholder(uR"(%(?:\d+\$)?(?:@|l{0,2}[du]|\.\d+f|f|s|%))"_s);
    return placeholder;
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString sourceStringTablePath(const QString &identifier)
{
    return resourcesPath() + u'/' + identifier + u".lproj/Localizable.strings"_s;
}

QStringList sourceStringTableIdentifiers()
{
    QStringList identifiers;
    const QStringList folders
        = QDir(resourcesPath()).entryList({u"*.lproj"_s}, QDir::Dirs, QDir::Name);
    for (const QString &folder : folders) {
        // Six characters are the length of ".lproj": "en.lproj" gives "en". A folder without a
        // Localizable.strings file is passed over.
        const QString identifier = folder.chopped(6);
        if (QFile::exists(sourceStringTablePath(identifier)))
            identifiers.append(identifier);
    }
    return identifiers;
}

std::optional<QList<StringsTable::Entry>> sourceStringTable(const QString &identifier)
{
    return StringsTable::parse(readWholeFile(sourceStringTablePath(identifier)));
}

} // namespace Quillo
