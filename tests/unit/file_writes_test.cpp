// The terminal's file writes when they are cut short or meet each other:
// killed in the middle (kill -9), leftovers from an earlier run, two
// instances writing the same file at once. Real files in a fresh folder,
// real processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/capture.h"
#include "app/settings.h"
#include "child.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kCapture = "SCR_03.BMP";

Bytes Read(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void Put(const std::string& name, const Bytes& b) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class FileWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    char tmpl[] = "/tmp/r94writes.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ClearRecords();
    DATA3.REZIM = 3;
    Prep = 0;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(home_.c_str()), 0);
    fs::remove_all(dir_);
  }
  static std::set<std::string> Names(const std::string& folder = ".") {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(folder)) n.insert(e.path().filename());
    return n;
  }
  std::string home_, dir_;
};

// A write killed at any point leaves the old or the new file whole and at
// most the one temporary file of its target, whatever pid wrote it; the
// next start removes what is left.
TEST_F(FileWrites, KilledWritesLeaveAtMostOneTemporaryFilePerTargetAndTheNextStartNone) {
  Prep = 1;
  SaveCfg();
  SaveBMP();
  const Bytes capture = Read(kCapture);
  ASSERT_EQ(capture.size(), kBmpFileBytes);
  const std::set<std::string> allowed = {kSettingsFile, std::string(kSettingsFile) + ".tmp",
                                         kCapture, std::string(kCapture) + ".tmp"};
  int leftovers = 0;
  for (int round = 0; round < 40; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = child::Start(
        [&] {
          close(ready[0]);
          for (uint8_t i = 0;; ++i) {
            Prep = i % 7;
            SaveCfg();
            if (write(ready[1], "s", 1) != 1) return 1;
            SaveBMP();
            if (write(ready[1], "c", 1) != 1) return 1;
          }
        },
        false);
    ASSERT_GT(pid, 0);
    close(ready[1]);
    // Killed after a number of steps that changes from round to round, so
    // the kill falls into either write at different points.
    char step;
    for (int i = 0; i <= round % 5; ++i) ASSERT_EQ(read(ready[0], &step, 1), 1);
    kill(pid, SIGKILL);
    close(ready[0]);
    ASSERT_EQ(child::Wait(pid, 30000), -1);

    const std::set<std::string> names = Names();
    for (const auto& n : names) EXPECT_EQ(allowed.count(n), 1u) << "round " << round << ": " << n;
    leftovers += static_cast<int>(names.size()) - 2;
    const Bytes cfg = Read(kSettingsFile);
    ASSERT_EQ(cfg.size(), 1u) << "round " << round;
    EXPECT_LE(cfg[0], 6) << "round " << round;
    EXPECT_EQ(Read(kCapture), capture) << "round " << round;
  }
  RecordProperty("leftovers", leftovers);

  RemoveCfgLeftover();
  RemoveBmpLeftovers();
  EXPECT_EQ(Names(), (std::set<std::string>{kSettingsFile, kCapture}));
}

// What an earlier run left is reused by the next write or removed at the
// start, also beside the target of a link.
TEST_F(FileWrites, ALeftoverGoesWithTheNextWriteOrAtTheStart) {
  const Bytes junk(100, 0xEE);
  Put(std::string(kSettingsFile) + ".tmp", junk);
  Prep = 4;
  SaveCfg();
  EXPECT_EQ(Read(kSettingsFile), Bytes{4});
  EXPECT_EQ(Names(), (std::set<std::string>{kSettingsFile}));

  ASSERT_TRUE(fs::create_directory("shots"));
  ASSERT_EQ(symlink("shots/one.bmp", "SCR_1A.BMP"), 0);
  Put("shots/one.bmp.tmp", junk);
  Put(std::string(kSettingsFile) + ".tmp", junk);
  Put("SCR_FF.BMP.tmp", junk);
  RemoveCfgLeftover();
  RemoveBmpLeftovers();
  EXPECT_EQ(Names(), (std::set<std::string>{kSettingsFile, "SCR_1A.BMP", "shots"}));
  EXPECT_TRUE(Names("shots").empty());
  EXPECT_EQ(Read(kSettingsFile), Bytes{4});
}

// Two instances saving the same capture at the same time take turns: every
// reader sees one whole file, never a mix of the two or a part.
TEST_F(FileWrites, TwoInstancesWritingOneFileAtOnceNeverMixIt) {
  constexpr int kWrites = 100;
  const auto writer = [](uint8_t fill) {
    return [fill] {
      const Bytes image(kBmpFileBytes, fill);
      for (int i = 0; i < kWrites; ++i)
        if (!WriteFileAtomic(kCapture, image.data(), image.size())) return 1;
      return 0;
    };
  };
  const pid_t a = child::Start(writer('a'), false);
  const pid_t b = child::Start(writer('b'), false);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // Read while both write, until both have ended.
  int reads = 0, bad = 0, status_a = -1, status_b = -1;
  for (bool a_on = true, b_on = true; a_on || b_on;) {
    const Bytes got = Read(kCapture);
    if (!got.empty()) {
      ++reads;
      const bool whole =
          got.size() == kBmpFileBytes &&
          std::all_of(got.begin(), got.end(), [&](uint8_t c) { return c == got[0]; });
      if (!whole) ++bad;
    }
    if (a_on && waitpid(a, &status_a, WNOHANG) == a) a_on = false;
    if (b_on && waitpid(b, &status_b, WNOHANG) == b) b_on = false;
  }
  EXPECT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0)
      << "a write of one instance failed";
  EXPECT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 0) << "a write of the other failed";
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  EXPECT_EQ(Names(), (std::set<std::string>{kCapture}));
}

}  // namespace
