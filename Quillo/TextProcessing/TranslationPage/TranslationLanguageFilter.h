#pragma once

#include "TextProcessing/TranslationTargetLanguage.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace Quillo {

// The target languages a search lists, in table order: all of them for a query of white space
// alone, else those whose localized, English or native name or code contains the query, each
// text trimmed and folded (case and diacritics) by the rules of `languageCode`, the user's system
// locale, not the interface language.
QList<TranslationTargetLanguage> filteredLanguages(const QString &query, QStringView languageCode);

} // namespace Quillo
