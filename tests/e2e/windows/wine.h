// What the wine tests share: the prefix's environment, the terminal under a
// name of its own, and its orderly end from outside.
//
// The terminal is a window program: wine turns no signal into a quit for
// it, and it ends, as on Windows, when taskkill (without /F) sends WM_CLOSE
// to its windows. taskkill picks the program by its file name, and the
// cases run at once in one prefix, so each runs a copy of r94panel.exe
// named after its own folder.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace wine {

inline std::vector<std::string> Env(const std::string& prefix) {
  return {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

// The Windows name of a path of this machine (wine's Z: is /).
inline std::string WinPath(const std::string& path) {
  std::string w = "Z:" + path;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

// The file name of the terminal of the case whose folder is `dir`:
// r94panel-<the folder's own part>.exe.
inline std::string TerminalName(const e2e::TempDir& dir) {
  const std::string& path = dir.path();
  return "r94panel-" + path.substr(path.rfind('.') + 1) + ".exe";
}

// r94panel.exe copied into `dir` under that name; the name, or "" when it
// could not be copied.
inline std::string OwnTerminal(const e2e::TempDir& dir) {
  const std::string name = TerminalName(dir);
  std::error_code ec;
  std::filesystem::copy_file(R94PANEL_EXE, dir.File(name),
                             std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? "" : name;
}

// WM_CLOSE to the windows of every program of that file name in `prefix`.
inline bool Close(const std::string& prefix, const std::string& image) {
  const std::string cmd = "WINEPREFIX='" + prefix + "' WINEDEBUG=-all wine taskkill /im '" + image +
                          "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// dosdevices/comN of `prefix` as a link to `target` for as long as the
// object lives.
class ComLink {
 public:
  ComLink(const std::string& prefix, int n, const std::string& target)
      : path_(prefix + "/dosdevices/com" + std::to_string(n)) {
    ::unlink(path_.c_str());
    ok_ = ::symlink(target.c_str(), path_.c_str()) == 0;
  }
  ~ComLink() { ::unlink(path_.c_str()); }
  ComLink(const ComLink&) = delete;
  ComLink& operator=(const ComLink&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

// A prefix of the case's own (under `dir`), made with `mode` (see
// scripts/wine-prefix.sh, `env` before it), its server ended when the
// object goes.
class OwnPrefix {
 public:
  OwnPrefix(const e2e::TempDir& dir, const char* mode, const std::string& env = "")
      : path_(dir.File("prefix")) {
    const std::string cmd =
        env + " " R94_WINE_PREFIX_SCRIPT " '" + path_ + "' " + mode + " >/dev/null 2>&1";
    ok_ = std::system(cmd.c_str()) == 0;
  }
  ~OwnPrefix() {
    const std::string cmd = R94_WINE_PREFIX_SCRIPT " '" + path_ + "' stop >/dev/null 2>&1";
    (void)!std::system(cmd.c_str());
  }
  OwnPrefix(const OwnPrefix&) = delete;
  OwnPrefix& operator=(const OwnPrefix&) = delete;
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace wine
