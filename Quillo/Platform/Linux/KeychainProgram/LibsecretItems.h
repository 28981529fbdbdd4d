#pragma once

#include "Platform/Linux/SecretServiceProtocol.h"

#include <string>

namespace Quillo {

// Generic passwords as items of the freedesktop Secret Service (gnome-keyring, KWallet) through
// libsecret's synchronous calls. An item has exactly the attributes "service" and "account", so
// `secret-tool lookup service S account A` finds ours and `secret-tool store` can seed one; new
// items go to the default collection. Every call blocks on D-Bus, and on the user when a locked
// keyring asks to be unlocked, with no time limit of its own.
namespace LibsecretItems {

using Status = SecretServiceProtocol::Status;

// The stored bytes in `secret` when the answer is `success`.
Status read(const std::string &service, const std::string &account, std::string &secret);
Status store(const std::string &service, const std::string &account, const std::string &secret);
Status remove(const std::string &service, const std::string &account);

} // namespace LibsecretItems
} // namespace Quillo
