// Where the configuration and the state go on Windows: the user's roaming
// and local application data, and ProgramData for the machine's file. Each
// comes from the system's known folders, in UTF-16 (getenv would give the
// ANSI code page's bytes: a user named "Uživatel" would lose letters).
// The system's headers need windows.h first.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <string>

#include "platform/options.h"
#include "platform/text_win32.h"

namespace {

std::string Variable(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return "";
  std::wstring w(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, w.data(), n);
  w.resize(got < n ? got : 0);
  return Utf8FromWide(w);
}

// The known folder; where the system has none (a service account without a
// profile), the variable of the same meaning.
std::string Known(REFKNOWNFOLDERID id, const wchar_t* variable) {
  wchar_t* path = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK && path)
    out = Utf8FromWide(path);
  CoTaskMemFree(path);
  return out.empty() ? Variable(variable) : out;
}

}  // namespace

std::string XdgConfigHome() { return Known(FOLDERID_RoamingAppData, L"APPDATA"); }
std::string XdgStateHome() { return Known(FOLDERID_LocalAppData, L"LOCALAPPDATA"); }

std::string SystemConfigFile() {
  const std::string data = Known(FOLDERID_ProgramData, L"ProgramData");
  return (data.empty() ? std::string("C:\\ProgramData") : data) + "\\r94panel\\r94panel.conf";
}

std::string UserConfigFile() {
  const std::string home = XdgConfigHome();
  return home.empty() ? "" : home + "\\r94panel\\r94panel.conf";
}

std::string StateFolder(std::string* why) {
  const std::string state = XdgStateHome();
  if (state.empty())
    *why =
        "needs the user's local application data folder (%LOCALAPPDATA%), and this account "
        "has none";
  return state.empty() ? "" : state + "\\r94panel";
}

const char kStateFolderHelp[] = "keep them in %LOCALAPPDATA%\\r94panel";
const char kFleetDocsHelp[] =
    "Network publishing (--mqtt*, --http*): docs\\fleet.md beside the program;\n"
    "secrets only from files.\n";

const char kConfigFilesHelp[] =
    "The options can also be set in %ProgramData%\\r94panel\\r94panel.conf and then\n"
    "in %APPDATA%\\r94panel\\r94panel.conf, one \"name = value\" a line (switches: yes\n"
    "or no); the command line wins over both.\n";
