#include "platform/text_win32.h"

#include <windows.h>

std::wstring WideFromUtf8(const std::string& s) {
  if (s.empty()) return {};
  const int len = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(len > 0 ? len : 0), L'\0');
  if (len > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), len);
  return w;
}

std::string Utf8FromWide(const std::wstring& w) {
  if (w.empty()) return {};
  const int len = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string s(static_cast<size_t>(len > 0 ? len : 0), '\0');
  if (len > 0)
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), len, nullptr,
                        nullptr);
  return s;
}

size_t WholeUtf8Prefix(const std::string& s) {
  // Back over at most three continuation bytes to the lead byte of the
  // last sequence; it is whole when all of its bytes are there.
  size_t start = s.size();
  for (int back = 0; back < 4 && start > 0; ++back) {
    const auto c = static_cast<unsigned char>(s[start - 1]);
    --start;
    if ((c & 0xC0) != 0x80) {
      const size_t need = c < 0x80             ? 1
                          : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 1;
      return s.size() - start >= need ? s.size() : start;
    }
  }
  return s.size();  // no lead byte in reach: not UTF-8, passed on as it is
}
