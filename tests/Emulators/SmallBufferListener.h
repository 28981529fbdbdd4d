#pragma once

namespace Quillo {

// A TCP socket listening on 127.0.0.1 on a port the system chooses, that announces 536-byte
// segments and keeps a 4 KB receive buffer; accepted connections inherit both, so that the
// kernels on both sides hold only a few tens of kilobytes of what a client sends while the server
// does not read. -1 when one of the calls failed.
int smallBufferListener();

} // namespace Quillo
