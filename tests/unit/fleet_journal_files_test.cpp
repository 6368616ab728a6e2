// /journal's reading of the journal's files when something else stands at
// their names: a FIFO (which would hold the server's thread until someone
// wrote to it) and a file larger than the journal ever makes are passed
// over, and the other file is still read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fleet/journal_view.h"

namespace {

struct Folder {
  Folder() {
    char t[] = "/tmp/r94journal-files-XXXXXX";
    path = ::mkdtemp(t) ? t : "";
  }
  ~Folder() {
    for (const char* f : {"/r94alarms.log", "/r94alarms.log.1"}) std::remove((path + f).c_str());
    ::rmdir(path.c_str());
  }
  std::string path;
};

constexpr char kEntry[] = "2024-05-07 09:00:01.000 +0200 error 50: ERROR 50 [mode 1B]\n";

TEST(JournalFiles, AFifoOrAnOversizedFileIsPassedOver) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a file of 5 MiB");
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string log = dir.path + "/r94alarms.log";
    if (fifo) {
      ASSERT_EQ(::mkfifo((log + ".1").c_str(), 0600), 0);
    } else {
      std::ofstream big(log + ".1", std::ios::binary);
      for (size_t n = 0; n < (5u << 20); n += sizeof kEntry - 1) big << kEntry;
    }
    std::ofstream(log, std::ios::binary) << kEntry;
    const JournalPage page = ReadJournalPage(log, JournalQuery{});
    EXPECT_EQ(page.entries.size(), 1u);
  }
}

}  // namespace
