// The COM ports of this machine, for --list-ports: every DOS device name
// COMn the system knows, in number order, each with the device behind it
// (\Device\Serial0, a USB adapter's driver device). The folders of the POSIX
// twin mean nothing here.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/serial_list.h"

namespace {

std::string Narrow(const wchar_t* w) {
  const int len = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(len > 0 ? static_cast<size_t>(len - 1) : 0, '\0');
  if (len > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), len, nullptr, nullptr);
  return s;
}

// COM followed by digits only: its number, else 0.
unsigned long ComNumber(const wchar_t* name) {
  if (std::wcsncmp(name, L"COM", 3) != 0 || !name[3]) return 0;
  unsigned long n = 0;
  for (const wchar_t* p = name + 3; *p; ++p) {
    if (*p < L'0' || *p > L'9') return 0;
    n = n * 10 + static_cast<unsigned long>(*p - L'0');
  }
  return n;
}

}  // namespace

std::vector<SerialName> ListSerialDevices(const std::string&, const std::string&) {
  // All DOS device names, NUL-separated; the buffer grows until they fit.
  std::vector<wchar_t> all(65536);
  while (QueryDosDeviceW(nullptr, all.data(), static_cast<DWORD>(all.size())) == 0) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || all.size() > (1u << 22)) return {};
    all.resize(all.size() * 2);
  }
  std::vector<std::pair<unsigned long, SerialName>> found;
  for (const wchar_t* name = all.data(); *name; name += std::wcslen(name) + 1) {
    const unsigned long n = ComNumber(name);
    if (n == 0) continue;
    wchar_t target[1024] = L"";
    QueryDosDeviceW(name, target, 1024);
    found.push_back({n, SerialName{Narrow(name), Narrow(target)}});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SerialName> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}
