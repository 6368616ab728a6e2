#include "platform/log.h"

#include <cstdio>

#include "platform/clock.h"

void LogLine(const std::string& text) {
  const std::string line = LocalTimeText(WallMs()) + " r94panel: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  // Windows' C library holds back what fwrite gives an unbuffered stderr
  // until a flush.
  std::fflush(stderr);
}
