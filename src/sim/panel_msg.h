// The terminal's panel messages as the controller reads them: 0x0F with the
// state byte (switch position + 1 in bits 0..2, bit 3 clear, F3 bit 4, F2
// bit 5, F4 bit 6, F1 bit 7), 'l' (held) or 'L' (released) with the key index
// (F1 0, F4 1, F3 2, F2 3). The parser takes any byte stream: bytes that
// start no message are skipped, and a message byte seen where an argument
// was due starts a new message.
#pragma once
#include <cstdint>

enum class PanelKind : uint8_t { State, KeyDown, KeyUp };

struct PanelMsg {
  PanelKind kind;
  uint8_t value;  // the state byte, or the key index
};

constexpr uint8_t kMsgState = 0x0F;
constexpr uint8_t kMsgKeyDown = 'l';
constexpr uint8_t kMsgKeyUp = 'L';

// Key indices on the wire.
constexpr uint8_t kKeyF1 = 0, kKeyF4 = 1, kKeyF3 = 2, kKeyF2 = 3;

// State byte bits.
constexpr uint8_t kStateF3 = 0x10, kStateF2 = 0x20, kStateF4 = 0x40, kStateF1 = 0x80;

struct PanelParser {
  uint8_t pending = 0;  // the first byte of a message, 0 while none
};

// Feeds one byte; true when it completed a message, stored in *out.
bool PanelFeed(PanelParser* p, uint8_t byte, PanelMsg* out);

// Switch position 0..6 of a valid state byte.
inline uint8_t StatePosition(uint8_t state) { return static_cast<uint8_t>((state & 7) - 1); }
