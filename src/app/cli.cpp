#include "app/cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    } else if (Matches(a, "--record") || Matches(a, "--replay") || Matches(a, "--shots")) {
      // The diagnostics' paths: a file to write, a file to play, a folder.
      const std::string name(a, std::strcspn(a, "="));
      if (!TakeValue(argc, argv, &i, name.c_str(), &v, error)) return CliResult::BadOption;
      if (v.empty()) {
        *error = name + " needs a path";
        return CliResult::BadOption;
      }
      (name == "--record" ? o->record : name == "--replay" ? o->replay : o->shots) = v;
    } else if (Matches(a, "--renderer")) {
      if (!TakeValue(argc, argv, &i, "--renderer", &v, error)) return CliResult::BadOption;
      if (!ParseRenderer(v, &o->renderer)) {
        *error = "--renderer takes surface or accelerated";
        return CliResult::BadOption;
      }
    } else {
      *error = std::string("unknown option ") + a;
      return CliResult::BadOption;
    }
  }
  if (o->help || o->version) return CliResult::Exit0;
  if (!o->replay.empty() && (!o->record.empty() || o->demo || o->tour || !o->device.empty())) {
    *error = "--replay plays a recording alone: no --record, --demo, --tour or --device";
    return CliResult::BadOption;
  }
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
  return o.port == 2 ? "/dev/ttyS1" : "/dev/ttyS0";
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
  return "usage: r94panel [options] [1|2]\n"
         "Operator terminal of the R94 grinding machine controller.\n"
         "\n"
         "  1, 2             serial port 1 (/dev/ttyS0, default) or 2 (/dev/ttyS1)\n"
         "  --device PATH    use this tty instead (USB adapter, /dev/serial/by-id/...)\n"
         "  --headless       run without a window\n"
         "  --scale N        show the screen N times enlarged\n"
         "  --fullscreen     start in full screen (Alt+Enter toggles)\n"
         "  --renderer R     surface: the CPU sends only what changed to the window,\n"
         "                   no GPU needed (the default); accelerated: SDL's renderer\n"
         "                   (OpenGL where there is one). R94PANEL_RENDERER=R does\n"
         "                   the same when this option is not given\n"
         "  --demo           run against the built-in simulated controller\n"
         "  --tour           with --demo: step through every screen by itself\n"
         "  --record FILE    write every byte both ways, the ticks and the keys, timed,\n"
         "                   to FILE (text, one entry a line: docs/recording.md)\n"
         "  --replay FILE    play a recording through the screens, with no device\n"
         "                   and no window\n"
         "  --shots DIR      save the display as F5 does to DIR each time the mode or\n"
         "                   the message line changes, named by the time\n"
         "  --help           this text\n"
         "  --version        the program's version\n";
}
