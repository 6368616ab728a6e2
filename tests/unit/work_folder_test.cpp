// The terminal's folder for the settings file and the captures: made when
// missing, refused when it cannot be a folder, always given absolute.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "link/panel_state.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Runs a test inside a new temporary folder as the current one, so that relative paths resolve
// there.
class WorkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/r94work.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    char real[PATH_MAX];
    // Links in the temporary path are resolved first, because the tests compare absolute paths as
    // plain strings.
    ASSERT_NE(realpath(tmpl, real), nullptr);
    dir_ = real;
    ASSERT_NE(getcwd(real, sizeof real), nullptr);
    home_ = real;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // The work folder is state of the whole process and would otherwise reach later tests.
    SetWorkFolder("");
    // Leave the folder before it is deleted, so that the process does not stay in a directory that
    // is gone.
    ASSERT_EQ(chdir(home_.c_str()), 0);
    fs::remove_all(dir_);
  }
  std::string dir_, home_;
};

TEST_F(WorkFolder, MadeWhenMissingAndGivenAbsolute) {
  std::ofstream(dir_ + "/file") << "x";
  const struct {
    const char* asked;
    bool ok;
    const char* absolute;  // under the test's folder ("" for the folder itself)
    const char* reason;
  } cases[] = {
      {"", true, "", ""},
      {"state/r94panel", true, "/state/r94panel", ""},  // relative, two levels made
      {"state/r94panel/", true, "/state/r94panel", ""},
      {"./state//r94panel", true, "/state/r94panel", ""},
      {"file", false, "", "not a folder"},
      {"file/below", false, "", "Not a directory"},
  };
  // The cases share one folder, so those after the first \"state/r94panel\" find it already there
  // and must accept it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    std::string absolute, reason;
    EXPECT_EQ(UseFolder(c.asked, &absolute, &reason), c.ok);
    if (c.ok) {
      EXPECT_EQ(absolute, dir_ + c.absolute);
      EXPECT_TRUE(fs::is_directory(absolute));
    } else {
      EXPECT_EQ(reason, c.reason);
    }
  }
  std::string absolute, reason;
  ASSERT_TRUE(UseFolder(dir_ + "/abs/x", &absolute, &reason)) << reason;
  EXPECT_EQ(absolute, dir_ + "/abs/x");
}

TEST_F(WorkFolder, SettingsFileLivesThere) {
  fs::create_directory("w");
  SetWorkFolder(dir_ + "/w");
  EXPECT_EQ(InWorkFolder(kSettingsFile), dir_ + "/w/R94CLCD.CFG");
  Prep = 5;
  SaveCfg();
  EXPECT_FALSE(fs::exists(kSettingsFile)) << "written to the current folder";
  EXPECT_EQ(fs::file_size("w/R94CLCD.CFG"), 1u);
  // Cleared so that the 5 expected below can come from nowhere but the one-byte file.
  Prep = 0;
  LoadCfg();
  EXPECT_EQ(Prep, 5);
  SetWorkFolder("");
  EXPECT_EQ(InWorkFolder(kSettingsFile), "R94CLCD.CFG");
}

}  // namespace
