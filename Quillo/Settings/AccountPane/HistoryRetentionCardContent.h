#pragma once

#include <QString>

#include <optional>

namespace Quillo {

// What the history card shows beside its title for the store's and the model's state: the
// spinner while a fetch or an update runs, the retention picker once the retention is known,
// otherwise the refresh button (when no fetch runs) and the failed fetch's message.
struct HistoryRetentionCardContent
{
    struct State
    {
        bool hasLoadedRetention = false;
        bool isUpdatingRetention = false;
        bool isRefreshing = false;
        std::optional<QString> errorMessage;
        bool canChangeSettings = true;
    };

    static HistoryRetentionCardContent of(const State &state);

    bool showsActivity = false;
    bool showsPicker = false;
    bool pickerEnabled = false;
    bool showsRefresh = false;
    bool refreshEnabled = false;
    std::optional<QString> error;

    friend bool operator==(const HistoryRetentionCardContent &, const HistoryRetentionCardContent &)
        = default;
};

} // namespace Quillo
