// Compile-time conversion of UTF-8 string literals into the Kamenický code
// page of the display's fonts, so that texts with Czech letters stay
// readable in the source. KAM("...") yields a NUL-terminated const char* to
// a constexpr byte array in static storage. ASCII passes unchanged; a letter
// the fonts do not carry, or malformed UTF-8, stops the compilation.
// kam::ToUtf8 turns such bytes back into UTF-8 at run time.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kam {

struct Letter {
  char16_t letter;
  unsigned char code;
};

// The Czech and German letters of the small and large fonts, at their codes.
inline constexpr Letter kLetters[] = {
    {u'Č', 0x80}, {u'ü', 0x81}, {u'é', 0x82}, {u'ď', 0x83}, {u'ä', 0x84}, {u'Ď', 0x85},
    {u'Ť', 0x86}, {u'č', 0x87}, {u'ě', 0x88}, {u'Ě', 0x89}, {u'Í', 0x8B}, {u'Ä', 0x8E},
    {u'Á', 0x8F}, {u'É', 0x90}, {u'ž', 0x91}, {u'Ž', 0x92}, {u'ö', 0x94}, {u'Ó', 0x95},
    {u'ů', 0x96}, {u'Ú', 0x97}, {u'ý', 0x98}, {u'Ü', 0x9A}, {u'Š', 0x9B}, {u'Ý', 0x9D},
    {u'Ř', 0x9E}, {u'ť', 0x9F}, {u'á', 0xA0}, {u'í', 0xA1}, {u'ó', 0xA2}, {u'ú', 0xA3},
    {u'ň', 0xA4}, {u'Ň', 0xA5}, {u'Ů', 0xA6}, {u'š', 0xA8}, {u'ř', 0xA9},
};

// Never defined: a constant evaluation that reaches one of these fails, and
// the compiler names the function in its error.
void NoKamenickyCodeForThisCharacter();
void MalformedUtf8InText();

// A string literal as a template argument.
template <std::size_t N>
struct Utf8 {
  char s[N];
  consteval Utf8(const char (&lit)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = lit[i];
  }
};

consteval unsigned Cont(unsigned char b) {
  if ((b & 0xC0) != 0x80) MalformedUtf8InText();
  return b & 0x3F;
}

// Decodes the character at s[i] (i < n), advances i past it and returns its
// Kamenický code.
consteval unsigned char Next(const char* s, std::size_t n, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  unsigned cp = 0;
  int more = 0;
  if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F;
    more = 1;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F;
    more = 2;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07;
    more = 3;
  } else {
    MalformedUtf8InText();
  }
  for (; more > 0; --more) {
    if (i >= n) MalformedUtf8InText();
    cp = (cp << 6) | Cont(static_cast<unsigned char>(s[i++]));
  }
  for (const Letter& l : kLetters)
    if (l.letter == cp) return l.code;
  NoKamenickyCodeForThisCharacter();
  return 0;
}

// Characters before the literal's terminating NUL.
template <std::size_t N>
consteval std::size_t Length(const Utf8<N>& u) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < N - 1; ++count) Next(u.s, N - 1, i);
  return count;
}

template <Utf8 U>
consteval auto Convert() {
  constexpr std::size_t n = sizeof(U.s) - 1;
  std::array<char, Length(U) + 1> out{};
  std::size_t i = 0;
  for (std::size_t k = 0; i < n; ++k) out[k] = static_cast<char>(Next(U.s, n, i));
  return out;  // the last byte stays 0
}

template <Utf8 U>
inline constexpr auto kBytes = Convert<U>();

// The other way, at run time, for what leaves the display (a log, a file):
// ASCII as it is, the fonts' letters as their characters in UTF-8, any other
// byte of the upper half as U+FFFD, other control bytes than the line break
// (0x0D) dropped.
inline std::string ToUtf8(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      if (b >= 0x20 || b == 0x0D) out.push_back(ch);
      continue;
    }
    unsigned cp = 0xFFFD;
    for (const Letter& l : kLetters)
      if (l.code == b) cp = l.letter;
    if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
    } else {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

}  // namespace kam

#define KAM(lit) (::kam::kBytes<lit>.data())
