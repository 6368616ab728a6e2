// A frame that does not match its golden file is left beside the build for
// review, with its path in the failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "unit/frame.h"

namespace {

TEST(GoldenFrame, AFrameWithoutAMatchIsWrittenForReview) {
  const std::string name = "frame_golden_test_no_such_frame";
  const auto actual = frame::ActualPath(name);
  std::filesystem::remove(actual);
  frame::Fill(0);
  for (int x = 0; x < kFrameW; ++x) VRAM[FramePix(static_cast<int16_t>(x), 7)] = 12;

  const ::testing::AssertionResult r = frame::Golden(name);
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find(actual.string()), std::string::npos) << r.message();
  std::ifstream in(actual, std::ios::binary);
  ASSERT_TRUE(in) << actual;
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), frame::Dump());
  in.close();
  std::filesystem::remove(actual);
}

}  // namespace
