#pragma once

#include <cstdint>

// What SecretServiceStore and the keychain program (KeychainProgram/) say to each other over the
// socket that is the program's descriptor 0. Free of Qt: the program maps libsecret and GLib only.
namespace Quillo::SecretServiceProtocol {

// The request, which ends where the caller shuts down its sending side: the operation, then the
// service and the account, each as its length (`FieldLength`, in the machine's byte order) and its
// UTF-8 bytes, then for `store` the secret's bytes up to the end.
enum class Operation : char {
    read = 'r',
    store = 's',
    remove = 'd',
};
using FieldLength = std::uint32_t;

// The answer, which ends where the program exits: one status byte, then for a `read` that
// succeeded the secret's bytes up to the end.
enum class Status : char {
    success = 's',
    itemNotFound = 'n',
    locked = 'l',
    serviceUnavailable = 'u',
    failed = 'f',
};

} // namespace Quillo::SecretServiceProtocol
