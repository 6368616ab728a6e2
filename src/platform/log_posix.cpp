/*
 * Builds the whole line first, so a single fwrite hands it to stderr.
 */
#include <cstdio>

#include "platform/clock.h"
#include "platform/log.h"

void LogLine(const std::string& text) {
  const std::string line = LocalTimeText(WallMs()) + " r94panel: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}
