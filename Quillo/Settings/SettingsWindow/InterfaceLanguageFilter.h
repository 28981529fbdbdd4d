#pragma once

#include "Localization/InterfaceLanguage.h"

#include <QList>
#include <QString>

namespace Quillo {

// The languages the interface-language picker lists for `query`: all of them, in declaration
// order, for a query of nothing but white space; otherwise those whose native, English or
// localized name or code contains the query, in declaration order, ignoring case and diacritics.
QList<InterfaceLanguage> filteredInterfaceLanguages(const QString &query);

} // namespace Quillo
