#include "platform/log.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/printable.h"

void LogLine(const std::string& text) {
  // The text may quote outside input (a device's name, a file's path).
  const std::string line = LocalTimeText(WallMs()) + " r94panel: " + Printable(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  // Windows' C library holds back what fwrite gives an unbuffered stderr
  // until a flush.
  std::fflush(stderr);
}
