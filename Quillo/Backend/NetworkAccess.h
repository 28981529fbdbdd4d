#pragma once

#include <memory>

class QNetworkAccessManager;

namespace Quillo {

// A manager for the backend's HTTPS requests: it stores and sends no cookie, follows no
// redirect, keeps no HSTS list and leaves its replies to their caller to delete.
std::unique_ptr<QNetworkAccessManager> makeNetworkAccessManager();

} // namespace Quillo
