/*
 * Maps a day count to its retention case by searching the known cases, and builds a case's
 * localized title from a key that ends in the count.
 */
#include "History/HistoryRetention.h"

#include "Localization/L10n.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

std::optional<HistoryRetention> historyRetention(std::int64_t days)
{
    // Compared at 64 bits: narrowed to 32, 4294967303 would pass for 7.
    const auto found = std::find_if(allHistoryRetentions.begin(), allHistoryRetentions.end(),
        [days](HistoryRetention retention) { return std::int64_t(retention) == days; });
    if (found == allHistoryRetentions.end())
        return std::nullopt;
    return *found;
}

QString title(HistoryRetention retention)
{
    return L10n::string(u"history.retention."_s + QString::number(days(retention)));
}

} // namespace Quillo
