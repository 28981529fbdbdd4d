/*
 * Works out the history card from one snapshot; the loaded flag decides between picker and refresh
 * button, so the two never show together.
 */
#include "Settings/AccountPane/HistoryRetentionCardContent.h"

namespace Quillo {

HistoryRetentionCardContent HistoryRetentionCardContent::of(const State &state)
{
    const bool loaded = state.hasLoadedRetention;
    // During a first fetch neither shows, only the spinner and any error message.
    return {
        .showsActivity = state.isUpdatingRetention || state.isRefreshing,
        .showsPicker = loaded,
        .pickerEnabled = loaded && !state.isUpdatingRetention && state.canChangeSettings,
        .showsRefresh = !loaded && !state.isRefreshing,
        .refreshEnabled = !loaded && !state.isRefreshing && state.canChangeSettings,
        .error = loaded ? std::nullopt : state.errorMessage,
    };
}

} // namespace Quillo
