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
         "  --demo           run against the built-in simulated controller\n"
         "  --tour           with --demo: step through every screen by itself\n"
         "  --help           this text\n"
         "  --version        the program's version\n";
}
