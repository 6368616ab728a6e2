/*
 * Turns a byte stream into two-byte panel messages, one byte per call; the pending first byte is
 * all that is kept between calls.
 */
#include "sim/panel_msg.h"

namespace {

bool StartsMessage(uint8_t b) { return b == kMsgState || b == kMsgKeyDown || b == kMsgKeyUp; }

bool ValidArgument(uint8_t first, uint8_t b) {
  // The three start bytes all have bit 3 set, so none can pass as a state byte.
  if (first == kMsgState) return (b & 7) != 0 && (b & 0x08) == 0;
  return b <= 3;
}

}  // namespace

bool PanelFeed(PanelParser* p, uint8_t byte, PanelMsg* out) {
  if (p->pending == 0) {
    if (StartsMessage(byte)) p->pending = byte;
    return false;
  }
  const uint8_t first = p->pending;
  if (!ValidArgument(first, byte)) {
    // Lost sync: this byte may be the start of the next message.
    p->pending = StartsMessage(byte) ? byte : 0;
    return false;
  }
  p->pending = 0;
  out->value = byte;
  out->kind = first == kMsgState     ? PanelKind::State
              : first == kMsgKeyDown ? PanelKind::KeyDown
                                     : PanelKind::KeyUp;
  return true;
}
