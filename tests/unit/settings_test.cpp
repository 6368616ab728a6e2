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

TEST_F(Settings, NoFileLeavesThePositionAtZero) {
  LoadCfg();
  EXPECT_EQ(Prep, 0);
}

TEST_F(Settings, EmptyFileLeavesThePositionAtZero) {
  Write({});
  LoadCfg();
  EXPECT_EQ(Prep, 0);
}

TEST_F(Settings, PositionSurvivesARestart) {
  Prep = 4;
  SaveCfg();
  EXPECT_EQ(Read(), Bytes{4});
  EXPECT_EQ(Names(), kOnlyTheFile);
  Prep = 0;
  LoadCfg();
  EXPECT_EQ(Prep, 4);
}

TEST_F(Settings, OnlyTheFirstOfSeveralBytesCountsAndTheFileShrinksToOne) {
  Write({5, 1, 2, 3});
  LoadCfg();
  EXPECT_EQ(Prep, 5);
  SaveCfg();
  EXPECT_EQ(Read(), Bytes{5});
  EXPECT_EQ(Names(), kOnlyTheFile);
}

TEST_F(Settings, ByteOutsideTheSwitchRangeStartsAtPositionZero) {
  const struct {
    uint8_t stored;
    uint8_t prep;
  } cases[] = {{0, 0}, {6, 6}, {7, 0}, {0x80, 0}, {0xFF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.stored));
    Write({c.stored});
    Prep = 3;  // whatever it held, the file decides
    LoadCfg();
    EXPECT_EQ(Prep, c.prep);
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
