#include "app/cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/serial.h"

namespace {

bool TakeValue(int argc, const char* const* argv, int* i, const char* name, std::string* value,
               std::string* error) {
  const char* a = argv[*i];
  size_t n = std::strlen(name);
  if (a[n] == '=') {
    *value = a + n + 1;
    return true;
  }
  if (*i + 1 >= argc) {
    *error = std::string(name) + " needs a value";
    return false;
  }
  *value = argv[++*i];
  return true;
}

bool Matches(const char* arg, const char* name) {
  size_t n = std::strlen(name);
  return std::strncmp(arg, name, n) == 0 && (arg[n] == 0 || arg[n] == '=');
}

// Network publishing: each takes one value, kept as given and checked by
// FleetConfigure. The same names serve as configuration keys.
struct FleetOption {
  const char* name;
  std::string FleetOptions::*field;
};
constexpr FleetOption kFleetOptions[] = {
    {"--mqtt", &FleetOptions::mqtt},
    {"--mqtt-user", &FleetOptions::mqtt_user},
    {"--mqtt-password-file", &FleetOptions::mqtt_password_file},
    {"--mqtt-ca", &FleetOptions::mqtt_ca},
    {"--mqtt-cert", &FleetOptions::mqtt_cert},
    {"--mqtt-key", &FleetOptions::mqtt_key},
    {"--mqtt-prefix", &FleetOptions::mqtt_prefix},
    {"--mqtt-client-id", &FleetOptions::mqtt_client_id},
    {"--http", &FleetOptions::http},
    {"--http-token-file", &FleetOptions::http_token_file},
};

const FleetOption* FindFleetOption(const char* arg) {
  for (const FleetOption& f : kFleetOptions)
    if (Matches(arg, f.name)) return &f;
  return nullptr;
}

}  // namespace

CliResult ParseCli(int argc, const char* const* argv, CliOptions* o, std::string* error) {
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    std::string v;
    if (std::strncmp(a, "--", 2) != 0 || a[2] == 0) {
      positional.push_back(a);
    } else if (std::strcmp(a, "--help") == 0) {
      o->help = true;
    } else if (std::strcmp(a, "--version") == 0) {
      o->version = true;
    } else if (std::strcmp(a, "--headless") == 0) {
      o->headless = true;
    } else if (std::strcmp(a, "--fullscreen") == 0) {
      o->fullscreen = true;
    } else if (std::strcmp(a, "--demo") == 0) {
      o->demo = true;
    } else if (std::strcmp(a, "--tour") == 0) {
      o->tour = true;
    } else if (Matches(a, "--device")) {
      if (!TakeValue(argc, argv, &i, "--device", &v, error)) return CliResult::BadOption;
      if (v.empty()) {
        *error = "--device needs a path";
        return CliResult::BadOption;
      }
      o->device = v;
    } else if (Matches(a, "--scale")) {
      if (!TakeValue(argc, argv, &i, "--scale", &v, error)) return CliResult::BadOption;
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != 0 || n < 1 || n > 16) {
        *error = "--scale takes a whole number from 1 to 16";
        return CliResult::BadOption;
      }
      o->scale = static_cast<int>(n);
    } else if (Matches(a, "--renderer")) {
      if (!TakeValue(argc, argv, &i, "--renderer", &v, error)) return CliResult::BadOption;
      if (!ParseRenderer(v, &o->renderer)) {
        *error = "--renderer takes surface or accelerated";
        return CliResult::BadOption;
      }
    } else if (const FleetOption* f = FindFleetOption(a)) {
      if (!TakeValue(argc, argv, &i, f->name, &v, error)) return CliResult::BadOption;
      if (v.empty()) {
        *error = std::string(f->name) + " needs a value";
        return CliResult::BadOption;
      }
      o->fleet.*(f->field) = v;
    } else if (Matches(a, "--mqtt-password")) {
      *error = "no password on the command line (every user can read it): --mqtt-password-file";
      return CliResult::BadOption;
    } else {
      *error = std::string("unknown option ") + a;
      return CliResult::BadOption;
    }
  }
  if (o->help || o->version) return CliResult::Exit0;
  // The original rule: exactly one argument is read with "%d" and must be 1
  // or 2; none, or more than one, means port 1.
  // strtol reads what "%d" reads (blanks, a sign, digits, the rest ignored)
  // but gives a defined answer for numbers too large for an int.
  if (positional.size() == 1) {
    const char* a = positional[0];
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(a, &end, 10);
    if (end == a || errno == ERANGE || n < 1 || n > 2) return CliResult::BadParameter;
    o->port = static_cast<int>(n);
  }
  return CliResult::Run;
}

std::string DevicePath(const CliOptions& o) {
  if (!o.device.empty()) return o.device;
  return SerialPortName(o.port == 2 ? 2 : 1);
}

bool ParseRenderer(const std::string& name, Renderer* out) {
  if (name == "surface") {
    *out = Renderer::Surface;
  } else if (name == "accelerated") {
    *out = Renderer::Accelerated;
  } else {
    return false;
  }
  return true;
}

const char* CliUsage() {
#ifdef _WIN32
#define R94_PORTS "serial port 1 (COM1, default) or 2 (COM2)"
#define R94_OTHER_PORT "use this port instead (COM7, \\\\.\\COM12, ...)"
#else
#define R94_PORTS "serial port 1 (/dev/ttyS0, default) or 2 (/dev/ttyS1)"
#define R94_OTHER_PORT "use this tty instead (USB adapter, /dev/serial/by-id/...)"
#endif
  return "usage: r94panel [options] [1|2]\n"
         "Operator terminal of the R94 grinding machine controller.\n"
         "\n"
         "  1, 2             " R94_PORTS
         "\n"
         "  --device PATH    " R94_OTHER_PORT
         "\n"
         "  --headless       run without a window\n"
         "  --scale N        show the screen N times enlarged\n"
         "  --fullscreen     start in full screen (Alt+Enter toggles)\n"
         "  --renderer R     surface: the CPU sends only what changed to the window,\n"
         "                   no GPU needed (the default); accelerated: SDL's renderer\n"
         "                   (OpenGL where there is one). R94PANEL_RENDERER=R does\n"
         "                   the same when this option is not given\n"
         "  --demo           run against the built-in simulated controller\n"
         "  --tour           with --demo: step through every screen by itself\n"
         "\n"
         "Network publishing (docs/fleet.md); secrets only from files:\n"
         "  --mqtt URL                 publish to mqtt://HOST[:PORT] or mqtts://HOST[:PORT]\n"
         "  --mqtt-user NAME           user name at the broker\n"
         "  --mqtt-password-file FILE  the password, read from FILE\n"
         "  --mqtt-ca FILE             CA certificate(s) for mqtts (default: the system's)\n"
         "  --mqtt-cert FILE           client certificate for mqtts, with --mqtt-key FILE\n"
         "  --mqtt-prefix TOPIC        topic prefix (default r94/<hostname>)\n"
         "  --mqtt-client-id ID        client id (default r94panel-<hostname>)\n"
         "  --http [ADDR:]PORT         read-only view in a browser (default 127.0.0.1)\n"
         "  --http-token-file FILE     token the view asks for (needed off 127.0.0.1/::1)\n"
         "\n"
         "  --help           this text\n"
         "  --version        the program's version\n";
}
