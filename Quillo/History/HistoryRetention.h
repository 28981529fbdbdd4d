#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace Quillo {

// How many days the server keeps the account's history; 0 days turns the history off. The raw
// value is the number of days.
enum class HistoryRetention {
    disabled = 0,
    sevenDays = 7,
    thirtyDays = 30,
    sixtyDays = 60,
    ninetyDays = 90,
};

inline constexpr std::array allHistoryRetentions {HistoryRetention::disabled,
    HistoryRetention::sevenDays, HistoryRetention::thirtyDays, HistoryRetention::sixtyDays,
    HistoryRetention::ninetyDays};

// The case of exactly that many days; nothing for any other count (14, -1).
std::optional<HistoryRetention> historyRetention(std::int64_t days);
inline int days(HistoryRetention retention)
{
    return int(retention);
}
// "history.retention." followed by the number of days.
QString title(HistoryRetention retention);

} // namespace Quillo
