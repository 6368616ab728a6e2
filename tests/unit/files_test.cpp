// The platform's file calls as every system's twin must give them: whole
// files or nothing, no temporary file left, what is not a plain file never
// read or replaced. Real files in a fresh folder; the same cases run on
// Linux and, cross-built, under wine.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("r94files-") + t->name());
    fs::remove_all(dir_);
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const Bytes& b) const {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  Bytes Get(const std::string& name) const {
    std::ifstream f(dir_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir_)) n.push_back(e.path().filename().string());
    return n;
  }

  fs::path dir_;
};

TEST_F(Files, AWholeFileReplacesTheOldOneAndLeavesNothingElse) {
  const struct {
    const char* name;
    Bytes before;  // empty: no file yet
    Bytes written;
  } cases[] = {
      {"new", {}, {1, 2, 3}},
      {"longer before", {9, 9, 9, 9, 9, 9}, {1, 2}},
      {"shorter before", {9}, {1, 2, 3, 4}},
      {"emptied", {9, 9}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "f.bin");
    if (!c.before.empty()) Put("f.bin", c.before);
    ASSERT_TRUE(WriteFileAtomic(Path("f.bin").c_str(), c.written.data(), c.written.size()));
    EXPECT_EQ(Get("f.bin"), c.written);
    EXPECT_EQ(Names(), std::vector<std::string>{"f.bin"});
  }
}

TEST_F(Files, WhatIsNotAPlainFileIsNeitherReadNorReplaced) {
  ASSERT_TRUE(fs::create_directory(dir_ / "R94CLCD.CFG"));
  uint8_t b = 7;
  EXPECT_EQ(ReadFileStart(Path("R94CLCD.CFG").c_str(), &b, 1), -1);
  EXPECT_FALSE(WriteByteFile(Path("R94CLCD.CFG").c_str(), 4));
  EXPECT_FALSE(WriteFileAtomic(Path("R94CLCD.CFG").c_str(), &b, 1));
  EXPECT_TRUE(fs::is_directory(dir_ / "R94CLCD.CFG"));
  EXPECT_EQ(Names(), std::vector<std::string>{"R94CLCD.CFG"}) << "temporary file left behind";
}

// The files written as they grow (a recording, the alarm journal) take a
// regular file or a name with nothing at it, and nothing else.
TEST_F(Files, AGrowingFileTakesOnlyARegularFileOrNothing) {
  Put("plain", {1});
  ASSERT_TRUE(fs::create_directory(dir_ / "folder"));
  std::string why;
  EXPECT_TRUE(RegularFileOrAbsent(Path("plain").c_str(), &why));
  EXPECT_TRUE(RegularFileOrAbsent(Path("absent").c_str(), &why));
  EXPECT_FALSE(RegularFileOrAbsent(Path("folder").c_str(), &why));
  EXPECT_EQ(why, "not a regular file");
}

TEST_F(Files, AFileInAFolderThatIsNotThereIsNotWritten) {
  const std::string path = Path("missing/SCR_03.BMP");
  const uint8_t b = 1;
  EXPECT_FALSE(WriteFileAtomic(path.c_str(), &b, 1));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(Files, ReadingTakesTheStartOfAFileOrSaysThereIsNone) {
  Put("three", {5, 6, 7});
  Put("empty", {});
  uint8_t buf[8] = {};
  EXPECT_EQ(ReadFileStart(Path("nothing").c_str(), buf, 1), -1);
  EXPECT_EQ(ReadFileStart(Path("empty").c_str(), buf, 1), 0);
  EXPECT_EQ(ReadFileStart(Path("three").c_str(), buf, 1), 1);
  EXPECT_EQ(buf[0], 5);
  EXPECT_EQ(ReadFileStart(Path("three").c_str(), buf, sizeof buf), 3);
}

TEST_F(Files, ALeftoverTemporaryFileGoesWithTheNextWriteOrOnRequest) {
  Put("SCR_03.BMP.tmp", {1, 2, 3});
  const uint8_t b = 4;
  ASSERT_TRUE(WriteByteFile(Path("SCR_03.BMP").c_str(), b));
  EXPECT_EQ(Names(), std::vector<std::string>{"SCR_03.BMP"});
  Put("R94CLCD.CFG.tmp", {1});
  RemoveLeftoverOf(Path("R94CLCD.CFG").c_str());
  EXPECT_EQ(Names(), std::vector<std::string>{"SCR_03.BMP"});
}

#ifdef _WIN32
// Windows refuses to replace a read-only file; wine would replace it, so the
// twin checks the attribute itself and both behave alike.
TEST_F(Files, AReadOnlyFileIsLeftAsItIs) {
  Put("R94CLCD.CFG", {3});
  fs::permissions(dir_ / "R94CLCD.CFG",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(WriteByteFile(Path("R94CLCD.CFG").c_str(), 5));
  EXPECT_EQ(Get("R94CLCD.CFG"), Bytes{3});
  EXPECT_EQ(Names(), std::vector<std::string>{"R94CLCD.CFG"});
}
#endif

}  // namespace
