#pragma once

#include <QLocale>

namespace Quillo {

// The locale and layout direction that a window's views take from the interface language in
// force.
struct AppLocalizationSnapshot
{
    QLocale locale;
    Qt::LayoutDirection layoutDirection = Qt::LeftToRight;

    // Read from L10n: right-to-left only for a right-to-left interface language, also when the
    // language code in force names no language of ours.
    static AppLocalizationSnapshot current();

    bool operator==(const AppLocalizationSnapshot &) const = default;
};

} // namespace Quillo
