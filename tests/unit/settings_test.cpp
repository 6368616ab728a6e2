// The settings file: read at start, written whole at the end, never damaged.
// Each test runs in a fresh temporary folder as its working directory.
#include "app/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/panel_state.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    char tmpl[] = "/tmp/r94cfg.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    Prep = 0;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(home_.c_str()), 0);
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }

  static void Write(const Bytes& b) {
    std::ofstream f(kSettingsFile, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  static Bytes Read() {
    std::ifstream f(kSettingsFile, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir_)) n.push_back(e.path().filename());
    return n;
  }

  std::string home_, dir_;
};

const std::vector<std::string> kOnlyTheFile = {"R94CLCD.CFG"};

struct ContentCase {
  const char* name;
  bool file;
  Bytes stored;  // the file's bytes at start
  uint8_t prep;  // the position they give
};

// The position before the file is read: the program's start value where
// the file has no byte, another one where the byte must decide.
uint8_t Before(const ContentCase& c) { return c.stored.empty() ? 0 : 3; }

// What the file holds decides the start position; the end writes it back
// as one byte, in the file alone, and the next start reads it again.
TEST_F(Settings, FileContentGivesThePositionAndSavingKeepsIt) {
  const ContentCase cases[] = {
      {"no file", false, {}, 0},
      {"empty file", true, {}, 0},
      {"position 0", true, {0}, 0},
      {"position 4", true, {4}, 4},
      {"position 6, the last", true, {6}, 6},
      {"only the first of several bytes counts", true, {5, 1, 2, 3}, 5},
      {"past the switch's range", true, {7}, 0},
      {"high bit set", true, {0x80}, 0},
      {"0xFF", true, {0xFF}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(kSettingsFile);
    if (c.file) Write(c.stored);
    Prep = Before(c);
    LoadCfg();
    EXPECT_EQ(Prep, c.prep);
    SaveCfg();
    EXPECT_EQ(Read(), Bytes{c.prep});
    EXPECT_EQ(Names(), kOnlyTheFile);
    Prep = Before(c);
    LoadCfg();
    EXPECT_EQ(Prep, c.prep) << "after a restart";
  }
}

TEST_F(Settings, UnwritableFolderKeepsTheOldFileAndLeavesNoTemporaryFile) {
  Write({3});
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  // As root, permissions do not stop a write: check as an ordinary user.
  // The file-system uid is per thread, so only this thread is affected.
  const bool root = geteuid() == 0;
  if (root) setfsuid(65534);
  const int probe = open("probe", O_WRONLY | O_CREAT | O_EXCL, 0600);
  const bool writable = probe >= 0;
  if (writable) {
    close(probe);
    unlink("probe");
  }
  Prep = 5;
  if (!writable) SaveCfg();
  if (root) setfsuid(0);
  ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
  if (writable) GTEST_SKIP() << "cannot make a folder unwritable here";
  EXPECT_EQ(Read(), Bytes{3});
  EXPECT_EQ(Names(), kOnlyTheFile);
}

TEST_F(Settings, NameTakenByAFolderIsNeitherReadNorReplaced) {
  ASSERT_TRUE(fs::create_directory(kSettingsFile));
  Prep = 0;
  LoadCfg();
  EXPECT_EQ(Prep, 0);
  Prep = 2;
  SaveCfg();
  EXPECT_TRUE(fs::is_directory(kSettingsFile));
  EXPECT_EQ(Names(), kOnlyTheFile) << "temporary file left behind";
}

}  // namespace
