#pragma once

#include <memory>

class QNetworkAccessManager;

namespace Quillo {

// A manager for the backend's HTTPS requests: it stores and sends no cookie, follows no
// redirect, keeps no HSTS list and leaves its replies to their caller to delete.
std::unique_ptr<QNetworkAccessManager> makeNetworkAccessManager();
// Ends a manager of the calling thread whose requests all ended with complete replies, and whose
// replies are gone, on a worker thread of Qt's global pool: a manager's end waits for its
// connection thread to finish (closing the connections it kept), which must not hold up the
// caller's thread. The application's end waits for it.
void retireNetworkAccessManager(std::unique_ptr<QNetworkAccessManager> manager);

} // namespace Quillo
