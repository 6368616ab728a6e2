/*
 * Converts two kinds of terminal text to UTF-8. MessageLine splits at the first carriage return
 * and converts each half with kam::ToUtf8; LcdLine maps byte by byte, with PutUtf8 for the codes
 * that differ from ASCII.
 */
#include "fleet/text.h"

#include "messages/kamenicky.h"

namespace {

void PutUtf8(std::string* out, char32_t cp) {
  // Handles code points up to U+FFFF: U+00A5 becomes C2 A5, U+2192 becomes E2 86 92.
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void TrimRight(std::string* s) {
  while (!s->empty() && s->back() == ' ') s->pop_back();
}

}  // namespace

std::string MessageLine(const char* text) {
  const std::string_view all(text ? text : "");
  const size_t cr = all.find('\r');
  // Without a break cr is npos, and substr takes the whole text.
  std::string first = kam::ToUtf8(all.substr(0, cr));
  TrimRight(&first);
  if (cr == std::string_view::npos) return first;
  std::string second = kam::ToUtf8(all.substr(cr + 1));
  // The second line may hold a further break: it shows as a blank too.
  for (char& c : second)
    if (c == '\r') c = ' ';
  const size_t lead = second.find_first_not_of(' ');
  second = lead == std::string::npos ? "" : second.substr(lead);
  TrimRight(&second);
  // The joining blank is added only between two non-empty halves.
  if (first.empty() || second.empty()) return first + second;
  return first + " " + second;
}

std::string LcdLine(const unsigned char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    if (b == 0x5C)
      PutUtf8(&out, U'\u00A5');
    else if (b == 0x7E)
      PutUtf8(&out, U'\u2192');
    else if (b == 0x7F)
      PutUtf8(&out, U'\u2190');
    else
      out += b >= 0x20 && b < 0x80 ? static_cast<char>(b) : ' ';
  }
  // Zero padding has become blanks by now, so this drops it as well.
  TrimRight(&out);
  return out;
}
