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

#include "child.h"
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
  // Nor may the file be written in place.
  ASSERT_EQ(chmod(kSettingsFile, 0444), 0);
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

// What is at the settings file's name before the program starts, who runs
// the program, and what the name holds after it has saved position 5. The
// program runs in a child process: as the folder's own unprivileged user
// (nobody when the tests run as root), or as root where a row says so.
enum class Thing : uint8_t { File, Link, DanglingLink, Fifo };
enum class Who : uint8_t { User, Root, RootWithUsersGroup };

struct FileCase {
  const char* name;
  Thing thing;
  mode_t mode;    // the file's (a link's target's) permissions
  Who owner;      // the file's owner and group
  mode_t folder;  // the working folder's permissions
  Who saver;      // who runs the program
  int loaded;     // the position read at the start
  int byte;       // the byte on disk after the save, -1 for none
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kTarget = "real/target.cfg";  // where the links point

class SettingsFile : public Settings, public ::testing::WithParamInterface<FileCase> {
 protected:
  static bool Chown(const char* path, Who who) {
    const child::Identity u = child::User();
    switch (who) {
      case Who::User: return !child::Root() || lchown(path, u.uid, u.gid) == 0;
      case Who::Root: return lchown(path, 0, 0) == 0;
      case Who::RootWithUsersGroup: return lchown(path, 0, u.gid) == 0;
    }
    return false;
  }
  static uid_t Uid(Who who) { return who == Who::User ? child::User().uid : 0; }
  static gid_t Gid(Who who) { return who == Who::Root ? 0 : child::User().gid; }
};

TEST_P(SettingsFile, ByteOnDiskAfterASave) {
  const FileCase& c = GetParam();
  if (!child::Root() && (c.owner != Who::User || c.saver != Who::User))
    GTEST_SKIP() << "only root can give a file another owner or run as another user";
  // The file, or a link to it in another folder of the user's.
  const char* file = kSettingsFile;
  if (c.thing == Thing::Link || c.thing == Thing::DanglingLink) {
    ASSERT_EQ(mkdir("real", 0755), 0);
    ASSERT_TRUE(Chown("real", Who::User));
    ASSERT_EQ(symlink(kTarget, kSettingsFile), 0);
    ASSERT_TRUE(Chown(kSettingsFile, Who::User));
    file = kTarget;
  }
  if (c.thing == Thing::Fifo) {
    ASSERT_EQ(mkfifo(file, c.mode), 0);
  } else if (c.thing != Thing::DanglingLink) {
    std::ofstream(file, std::ios::binary).put(3);
  }
  if (c.thing != Thing::DanglingLink) {
    ASSERT_EQ(chmod(file, c.mode), 0);
    ASSERT_TRUE(Chown(file, c.owner));
  }
  ASSERT_TRUE(Chown(".", Who::User));
  ASSERT_EQ(chmod(".", c.folder), 0);

  const int loaded = child::Run(
      [] {
        LoadCfg();
        const int at_start = Prep;
        Prep = 5;
        SaveCfg();
        return at_start;
      },
      c.saver == Who::User);
  ASSERT_EQ(chmod(".", 0700), 0);
  ASSERT_NE(loaded, -1) << "the start or the save did not end";
  EXPECT_EQ(loaded, c.loaded) << "position read at the start";

  struct stat st {};
  ASSERT_EQ(lstat(kSettingsFile, &st), 0) << "the name is gone";
  if (c.thing == Thing::Link || c.thing == Thing::DanglingLink) {
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_EQ(fs::read_symlink(kSettingsFile), kTarget);
    ASSERT_EQ(lstat(file, &st), 0) << "no target";
  }
  if (c.thing == Thing::Fifo) {
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  } else {
    ASSERT_TRUE(S_ISREG(st.st_mode));
    if (c.thing != Thing::DanglingLink) {
      EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << "mode " << (st.st_mode & 07777);
      EXPECT_EQ(st.st_uid, Uid(c.owner)) << "owner";
      EXPECT_EQ(st.st_gid, Gid(c.owner)) << "group";
    }
    ASSERT_EQ(chmod(file, 0600), 0);  // to read it back whoever runs the test
    std::ifstream f(file, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(f), {}),
              c.byte < 0 ? Bytes{} : Bytes{static_cast<uint8_t>(c.byte)});
  }
  // No temporary file beside the name or beside the link's target.
  EXPECT_EQ(Names().size(), file == kSettingsFile ? 1u : 2u);
  if (file != kSettingsFile) {
    EXPECT_EQ(std::distance(fs::directory_iterator("real"), {}), 1);
  }
}

// A file this user may not write stays as it is; a link is written through;
// a file that may be written keeps its owner and mode, and where the folder
// takes no new file it is written in place; a FIFO is no file.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    ::testing::Values(
        FileCase{"WritableFile", Thing::File, 0644, Who::User, 0755, Who::User, 3, 5},
        FileCase{"ReadOnlyFile", Thing::File, 0444, Who::User, 0755, Who::User, 3, 3},
        FileCase{"FileWithoutPermissions", Thing::File, 0000, Who::User, 0755, Who::User, 0, 3},
        FileCase{"FileOfAnotherUser", Thing::File, 0644, Who::Root, 0755, Who::User, 3, 3},
        FileCase{"Symlink", Thing::Link, 0644, Who::User, 0755, Who::User, 3, 5},
        FileCase{"DanglingSymlink", Thing::DanglingLink, 0644, Who::User, 0755, Who::User, 0, 5},
        FileCase{"ReadOnlyFolderWritableFile", Thing::File, 0644, Who::User, 0555, Who::User, 3, 5},
        FileCase{"ModeKept", Thing::File, 0640, Who::User, 0755, Who::User, 3, 5},
        FileCase{"OwnerAndModeKeptWhenRootSaves", Thing::File, 0640, Who::User, 0755, Who::Root, 3,
                 5},
        FileCase{"OwnerKeptWhereItsGroupMayWrite", Thing::File, 0664, Who::RootWithUsersGroup, 0755,
                 Who::User, 3, 5},
        FileCase{"Fifo", Thing::Fifo, 0644, Who::User, 0755, Who::User, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
