/*
 * Walks the text from the front, one UTF-8 sequence at a time. Sequence measures and decodes it,
 * Hidden judges the code point, and the bytes are then either copied or passed to Escape. Each
 * round removes at least one byte, so the loop ends.
 */
#include "platform/printable.h"

#include <cstdint>

namespace {

void Escape(std::string* out, std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  for (const char c : bytes) {
    // Unsigned first: a negative char would shift to a negative index.
    const auto b = static_cast<uint8_t>(c);
    *out += "\\x";
    *out += kHex[b >> 4];
    *out += kHex[b & 15];
  }
}

// The length of the UTF-8 sequence at s (1 to 4) and its code point, or 0
// when it is not one (a stray byte, an overlong form, a surrogate).
size_t Sequence(std::string_view s, uint32_t* cp) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  size_t n = 0;
  uint32_t v = 0;
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    v = b0 & 0x1Fu;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    v = b0 & 0x0Fu;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    v = b0 & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3Fu);
  }
  // Indexed by length: C0 80 decodes to 0, below 0x80, so it is refused as overlong.
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kLeast[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

bool Hidden(uint32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    uint32_t cp = 0;
    const size_t n = Sequence(text, &cp);
    // Only one byte is given up on failure, so a valid character right after it survives.
    const size_t take = n == 0 ? 1 : n;
    if (n == 0 || Hidden(cp))
      Escape(&out, text.substr(0, take));
    else
      out.append(text.substr(0, take));
    text.remove_prefix(take);
  }
  return out;
}
