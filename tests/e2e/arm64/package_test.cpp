// The arm64 package `make deb ARCH=arm64` cross-built: lintian finds nothing
// wrong with it, it is an arm64 package holding arm64 programs and the same
// files as this machine's package, it depends on the same libraries
// (dpkg-shlibdeps on the arm64 libraries), and its unpacked programs run
// under qemu-user.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;

struct Ran {
  int status = -1;  // the exit status, -1 when it did not exit in time
  std::string out, err;
};

Ran RunCommand(const std::vector<std::string>& command, const std::vector<std::string>& env = {}) {
  Ran r;
  Child c;
  std::vector<std::string> args(command.begin() + 1, command.end());
  if (!c.Start(command[0], args, "/", env)) return r;
  int status = 0;
  if (c.WaitExit(Seconds(180), &status) && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = c.out();
  r.err = c.err();
  return r;
}

// The newest r94panel_*.deb in `dir`, "" when there is none.
std::string NewestDeb(const std::string& dir) {
  std::string found;
  fs::file_time_type newest;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename();
    if (name.rfind("r94panel_", 0) == 0 && e.path().extension() == ".deb" &&
        (found.empty() || e.last_write_time() > newest)) {
      found = e.path();
      newest = e.last_write_time();
    }
  }
  return found;
}

// The file list of a package, without sizes, owners or dates.
std::vector<std::string> Contents(const std::string& deb) {
  const Ran r = RunCommand({"/usr/bin/dpkg-deb", "--contents", deb});
  std::vector<std::string> paths;
  std::stringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(" ./");
    if (at != std::string::npos) paths.push_back(line.substr(at + 1));
  }
  return paths;
}

std::string Field(const std::string& deb, const char* name) {
  return RunCommand({"/usr/bin/dpkg-deb", "--field", deb, name}).out;
}

class Arm64Package : public ::testing::Test {
 protected:
  void SetUp() override {
    deb_ = NewestDeb(R94_ARM64_DEB_DIR);
    if (deb_.empty())
      GTEST_SKIP() << "no package in " << R94_ARM64_DEB_DIR << ": make deb ARCH=arm64";
  }
  std::string deb_;
};

TEST_F(Arm64Package, LintianFindsNoErrorOrWarning) {
  const Ran r = RunCommand({"/usr/bin/lintian", "--fail-on", "error,warning", deb_});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* tag : {"\nE: ", "\nW: "})
    EXPECT_EQ(("\n" + r.out).find(tag), std::string::npos) << r.out;
}

// The same files and the same dependencies as this machine's package; only
// the architecture differs.
TEST_F(Arm64Package, SameFilesAndDependsAsTheNativePackage) {
  EXPECT_EQ(Field(deb_, "Architecture"), "arm64\n");
  const std::string native = NewestDeb(R94_DEB_DIR);
  if (native.empty()) GTEST_SKIP() << "no package in " << R94_DEB_DIR << ": make deb";
  EXPECT_EQ(Field(deb_, "Version"), Field(native, "Version"));
  const std::string depends = Field(deb_, "Depends");
  EXPECT_NE(depends.find("libsdl2-2.0-0"), std::string::npos) << depends;
  EXPECT_EQ(depends, Field(native, "Depends"));
  EXPECT_EQ(Contents(deb_), Contents(native));
}

TEST_F(Arm64Package, HoldsArm64ProgramsThatRunUnderEmulation) {
  TempDir root;
  ASSERT_EQ(RunCommand({"/usr/bin/dpkg-deb", "-x", deb_, root.path()}).status, 0);
  for (const char* program : {"r94panel", "r94sim"}) {
    SCOPED_TRACE(program);
    const std::string path = root.File(std::string("usr/bin/") + program);
    const Ran f = RunCommand({"/usr/bin/file", "-b", path});
    EXPECT_NE(f.out.find("ELF 64-bit LSB"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("ARM aarch64"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("stripped"), std::string::npos) << f.out;
    EXPECT_EQ(f.out.find("not stripped"), std::string::npos) << f.out;
  }
  const Ran v =
      RunCommand({R94_ARM64_EMULATOR, "-L", "/", root.File("usr/bin/r94panel"), "--version"});
  EXPECT_EQ(v.status, 0) << v.err;
  EXPECT_EQ(v.out, std::string("r94panel ") + R94_PROJECT_VERSION + "\n");
  const Ran h = RunCommand({R94_ARM64_EMULATOR, "-L", "/", root.File("usr/bin/r94sim"), "--help"});
  EXPECT_EQ(h.status, 0) << h.err;
  EXPECT_EQ(h.out.rfind("usage: r94sim ", 0), 0u) << h.out;
}

}  // namespace
