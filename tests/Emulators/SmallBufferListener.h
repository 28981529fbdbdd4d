#pragma once

#include <QtGlobal>

namespace Quillo {

// A TCP socket listening on 127.0.0.1 on a port the system chooses, that announces 536-byte
// segments and keeps a 4 KB receive buffer; accepted connections inherit both, so that the
// server's kernel holds only a few kilobytes of what a client sends while the server does not
// read. -1 when one of the calls failed.
int smallBufferListener();

// Gives the connections of this process to `serverPort` a fixed 16 KB send buffer (which the
// system doubles for its own book-keeping). The system otherwise grows a sender's buffer as it
// likes, by what it learnt of earlier connections to the same address: close to a megabyte even
// on loopback, whatever the receiver's window. A client in another program keeps its own.
void limitClientSendBuffers(quint16 serverPort);

} // namespace Quillo
