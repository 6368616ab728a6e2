/*
 * Saves the display as a BMP file after a pass whose mode or message line differs from the last
 * capture's. ShotsStart sets the folder and makes the next pass count as the first; ShotsAfterPass
 * then compares, builds the image and writes it under the name ShotName makes. An empty folder
 * name turns all this off.
 */
#include "app/shots.h"

#include <cinttypes>
#include <cstdio>

#include "app/capture.h"
#include "link/records.h"
#include "messages/msg.h"
#include "platform/files.h"
#include "platform/log.h"

namespace {

std::string folder;
bool first = true;
uint8_t lastMode = 0;
MsgLine lastLine;
bool failed = false;  // said once

}  // namespace

void ShotsStart(const std::string& dir) {
  folder = dir;
  first = true;
  failed = false;
  // Through the platform's files, which read the name as UTF-8 on every
  // system; a folder that cannot be made is told at the first capture.
  std::string absolute, why;
  if (!dir.empty()) UseFolder(dir, &absolute, &why);
}

bool ShotsOn() { return !folder.empty(); }

std::string ShotName(int64_t session_us, uint8_t rezim) {
  char name[48];
  std::snprintf(name, sizeof name, "%06" PRId64 ".%06" PRId64 "_SCR_%02X.BMP", session_us / 1000000,
                session_us % 1000000, rezim);
  return name;
}

void ShotsAfterPass(int64_t session_us) {
  if (folder.empty()) return;
  const MsgLine line = CurrentMsgLine();
  if (!first && DATA3.REZIM == lastMode && line == lastLine) return;
  first = false;
  // Remembered before the write is tried, so a capture that fails is not repeated on each pass,
  // but passed over until the mode or the line changes.
  lastMode = DATA3.REZIM;
  lastLine = line;
  static uint8_t image[kBmpFileBytes];
  BuildBMP(image);
  const std::string path = folder + "/" + ShotName(session_us, DATA3.REZIM);
  if (!WriteFileAtomic(path.c_str(), image, sizeof image) && !failed) {
    failed = true;
    const std::string why = LastWriteError();
    LogLine("cannot write " + path + (why.empty() ? "" : ": " + why) +
            " (nor, without a further word, the captures after it)");
  }
}
