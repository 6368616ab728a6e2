/*
 * Adapts a port to the serve loop's callbacks. Only the pointer is kept, in ctx, so the port must
 * outlive the SimIo.
 */
#include "sim/port_io.h"

namespace {

SimIoEvent Wait(void* ctx, uint32_t timeout_ms, uint8_t* buf, size_t cap, size_t* n) {
  return SimPortWait(static_cast<SimPort*>(ctx), timeout_ms, buf, cap, n);
}

void Write(void* ctx, const uint8_t* data, size_t n) {
  SimPortWrite(static_cast<SimPort*>(ctx), data, n);
}

uint64_t Now(void*) { return SimPortNowMs(); }

}  // namespace

SimIo PortIo(SimPort* port) {
  SimIo io;
  io.ctx = port;
  io.wait = Wait;
  io.write = Write;
  io.now_ms = Now;
  return io;
}
