/*
 * Builds the device list from two folder scans, the by-id links and then the kernel's tty entries,
 * each sorted on its own so the links stay ahead. A folder that cannot be opened counts as empty,
 * so a machine without by-id links still gets its ttys. A device found both ways is listed twice,
 * by link and by node.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/serial_list.h"

namespace {

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  ::closedir(d);
  return names;
}

// ttyS2 before ttyS10: the digits compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      const std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
      // Without leading zeros the longer run of digits is the larger number, so nothing is
      // converted and nothing can overflow: for ttyS2 and ttyS10 the lengths are 1 and 2, and
      // ttyS2 goes first.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // The name used up first sorts first (ttyS before ttyS0); equal names give false, as std::sort
  // requires.
  return a.size() - i < b.size() - j;
}

std::string Join(const std::string& folder, const std::string& name) {
  std::string path = folder;
  path += '/';
  path += name;
  return path;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow a link, so a dangling one still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

// The 8250 driver makes ttyS0..ttyS31 whether or not a UART is there; its
// "type" is 0 where none answered.
bool HasUart(const std::string& sys_entry) {
  std::ifstream in(Join(sys_entry, "type"));
  int type = 0;
  // A type file that is missing or unreadable counts as no UART.
  return in >> type && type != 0;
}

}  // namespace

std::vector<SerialName> ListSerialDevices(const std::string& dev, const std::string& sys) {
  std::vector<SerialName> out;
  const std::string by_id = Join(dev, "serial/by-id");
  std::vector<std::string> ids = Names(by_id);
  std::sort(ids.begin(), ids.end(), NaturalLess);
  for (const std::string& n : ids) {
    char target[PATH_MAX];
    const std::string path = Join(by_id, n);
    // realpath fails for a link whose device is gone, which drops it from the list.
    if (::realpath(path.c_str(), target)) out.push_back({path, target});
  }
  std::vector<std::string> ttys = Names(sys);
  std::sort(ttys.begin(), ttys.end(), NaturalLess);
  for (const std::string& n : ttys) {
    const std::string entry = Join(sys, n);
    if (!Exists(Join(entry, "device")) || !Exists(Join(dev, n))) continue;
    // Only ttyS names take the UART test; ttyUSB0 differs at the fourth letter and passes.
    if (n.compare(0, 4, "ttyS") == 0 && !HasUart(entry)) continue;
    out.push_back({Join(dev, n), ""});
  }
  return out;
}
