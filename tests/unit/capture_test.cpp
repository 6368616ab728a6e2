#include "app/capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/vram.h"

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void SetScreen(unsigned x, unsigned y, uint8_t c) { VRAM[80u * y * 8u + x] = c; }

TEST(Capture, HeaderDescribesA328By248SixteenColourImage) {
  std::vector<uint8_t> f(kBmpFileBytes);
  ClearVram();
  BuildBMP(f.data());
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(Le32(&f[2]), 40790u);
  EXPECT_EQ(Le32(&f[10]), 118u);
  EXPECT_EQ(Le32(&f[14]), 40u);
  EXPECT_EQ(Le32(&f[18]), 328u);
  EXPECT_EQ(Le32(&f[22]), 248u);
  EXPECT_EQ(f[26] | f[27] << 8, 1);
  EXPECT_EQ(f[28] | f[29] << 8, 4);
  EXPECT_EQ(Le32(&f[34]), 40672u);
  EXPECT_EQ(Le32(&f[38]), 3780u);
  EXPECT_EQ(Le32(&f[42]), 3780u);
  // Colour 13 (yellow, 63 63 0) as blue, green, red, 0 scaled to 0..252.
  const uint8_t yellow[4] = {0x00, 0xFC, 0xFC, 0x00};
  EXPECT_EQ(std::memcmp(&f[54 + 4 * 13], yellow, 4), 0);
}

TEST(Capture, RowsRunBottomUpWithTheLeftPixelInTheHighNibble) {
  std::vector<uint8_t> f(kBmpFileBytes);
  ClearVram();
  SetScreen(12, 363, 0xA);  // first byte of the file's first row, high half
  SetScreen(13, 363, 0x5);
  SetScreen(339, 116, 0x7);  // last byte of the file's last row, low half
  SetScreen(11, 363, 0xF);   // outside the area: never captured
  SetScreen(12, 364, 0xF);
  BuildBMP(f.data());
  const uint8_t* px = &f[118];
  EXPECT_EQ(px[0], 0xA5);
  EXPECT_EQ(px[247 * 164 + 163], 0x07);
  size_t inked = 0;
  for (size_t i = 0; i < 248 * 164; ++i) inked += px[i] != 0;
  EXPECT_EQ(inked, 2u);
}

}  // namespace

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "link/records.h"

namespace {

// Runs in a fresh temporary folder and goes back afterwards.
class CaptureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/r94capXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_), 0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  // The names in the folder: no temporary file may be left.
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      n.push_back(e.path().filename());
    std::sort(n.begin(), n.end());
    return n;
  }
  static off_t Size(const char* name) {
    struct stat st {};
    return stat(name, &st) == 0 ? st.st_size : -1;
  }
  std::string dir_;
  char old_[4096] = {};
};

TEST_F(CaptureFiles, SaveBMPNamesTheFileByTheModeAndReplacesIt) {
  ClearRecords();
  DATA3.REZIM = 0xFF;
  SaveBMP();
  EXPECT_EQ(Size("SCR_FF.BMP"), 40790);
  DATA3.REZIM = 26;
  SaveBMP();
  SaveBMP();
  EXPECT_EQ(Size("SCR_1A.BMP"), 40790);
  DATA3.REZIM = 3;
  SaveBMP();
  EXPECT_EQ(Size("SCR_03.BMP"), 40790);
  EXPECT_EQ(Names(), (std::vector<std::string>{"SCR_03.BMP", "SCR_1A.BMP", "SCR_FF.BMP"}));
}

TEST_F(CaptureFiles, AFileThatCannotBeWrittenIsSkippedAndLeavesNothing) {
  // A folder in the file's place: the rename fails whoever runs the test.
  ASSERT_EQ(mkdir("SCR_05.BMP", 0755), 0);
  DATA3.REZIM = 5;
  SaveBMP();
  struct stat st {};
  ASSERT_EQ(stat("SCR_05.BMP", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{"SCR_05.BMP"});
}

}  // namespace
