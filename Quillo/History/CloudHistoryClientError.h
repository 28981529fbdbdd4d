#pragma once

namespace Quillo {

// Why a request of the history client failed. The store turns it into the text it shows.
enum class CloudHistoryClientError {
    // Any transport failure, a time-out included; never a cancellation.
    network,
    // 401 or 403.
    unauthorized,
    // 409.
    conflict,
    // Any other status outside 200 to 299.
    server,
    // Not an HTTP reply, a 2xx body of the wrong shape, an address that cannot be formed, or a
    // listing that did not end within its page limit.
    invalidResponse,
};

} // namespace Quillo
