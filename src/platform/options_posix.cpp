// Where the configuration and the state go on POSIX systems: the XDG base
// directories, and /etc for the machine's file.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/options.h"

namespace {

// An absolute HOME wins; otherwise the passwd entry of the real user id is asked. A relative
// folder from either source is passed over, and an empty result tells the callers that there is no
// home.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd pw;
  struct passwd* found = nullptr;
  // Holds the strings that pw points into, so pw_dir must be copied into the returned string
  // before this goes out of scope. An entry too long for it makes getpwuid_r fail, which ends in
  // the empty result.
  char buf[4096];
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, hence
  // both tests.
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

// The fallback brings its own leading slash: with the variable unset and HOME=/home/u, "/.config"
// gives /home/u/.config.
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  if (v && v[0] == '/') return v;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + fallback;
}

}  // namespace

std::string XdgConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }
std::string XdgStateHome() { return XdgFolder("XDG_STATE_HOME", "/.local/state"); }
std::string SystemConfigFile() { return "/etc/r94panel.conf"; }

std::string UserConfigFile() {
  const std::string home = XdgConfigHome();
  return home.empty() ? "" : home + "/r94panel/r94panel.conf";
}

std::string StateFolder(std::string* why) {
  const std::string state = XdgStateHome();
  if (state.empty()) *why = "needs a home folder (HOME is not set)";
  return state.empty() ? "" : state + "/r94panel";
}

const char kStateFolderHelp[] = "keep them in $XDG_STATE_HOME/r94panel (~/.local/state)";
const char kFleetDocsHelp[] =
    "Network publishing (--mqtt*, --http*, --mtconnect*): docs/fleet.md in the\n"
    "documentation folder (/usr/share/doc/r94panel); secrets only from files.\n";

const char kConfigFilesHelp[] =
    "The options can also be set in /etc/r94panel.conf and then in\n"
    "$XDG_CONFIG_HOME/r94panel/r94panel.conf (~/.config), one \"name = value\"\n"
    "a line (switches: yes or no); the command line wins over both.\n";
