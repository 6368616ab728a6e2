// Where the configuration and the state go on Windows: the user's roaming
// and local application data, and ProgramData for the machine's file.
#include <cstdlib>
#include <string>

#include "platform/options.h"

namespace {

std::string Folder(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v ? v : "";
}

}  // namespace

std::string XdgConfigHome() { return Folder("APPDATA"); }
std::string XdgStateHome() { return Folder("LOCALAPPDATA"); }

std::string SystemConfigFile() {
  const std::string data = Folder("ProgramData");
  return (data.empty() ? std::string("C:\\ProgramData") : data) + "\\r94panel\\r94panel.conf";
}

const char kConfigFilesHelp[] =
    "The options can also be set in %ProgramData%\\r94panel\\r94panel.conf and then\n"
    "in %APPDATA%\\r94panel\\r94panel.conf, one \"name = value\" a line (switches: yes\n"
    "or no); the command line wins over both.\n";
