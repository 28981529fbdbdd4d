#pragma once

#include "Emulators/DevelopmentBackend.h"

#include <QByteArray>
#include <QList>

#include <utility>

namespace Quillo {

// A reply of any status with a body taken as it is, well-formed or not.
inline BackendReply rawReply(
    int status, const QByteArray &body, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    BackendReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = std::move(headers);
    return reply;
}

// A reply that never comes; the connection stays open until the client gives up.
inline BackendReply hangingReply()
{
    BackendReply reply;
    reply.hang = true;
    return reply;
}

} // namespace Quillo
