#pragma once

#include "Localization/StringsTable.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillo {

// The contents of the file at `path`; empty when it cannot be read.
QByteArray readWholeFile(const QString &path);

// A printf-style placeholder of a table's text: "%@", "%1$@", "%d", "%%" …
const QRegularExpression &stringTablePlaceholder();

// The string tables kept in the source tree, one <identifier>.lproj folder each under Resources.
QString sourceStringTablePath(const QString &identifier);
// The identifiers of every table there, sorted.
QStringList sourceStringTableIdentifiers();
// The entries of one table in file order; nullopt when it is missing or malformed.
std::optional<QList<StringsTable::Entry>> sourceStringTable(const QString &identifier);

} // namespace Quillo
