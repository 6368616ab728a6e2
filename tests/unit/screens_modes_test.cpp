// The table of mode screens, against what is known of the controller's modes
// from outside it: a few codes pinned by hand with their screen, name and
// text, how many codes have a screen, and that every byte has one.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "screens/modes.h"
#include "screens/screens.h"

namespace {

struct Pinned {
  uint8_t code;
  ScreenFn screen;
  const char* name;
  const char* text;
};

const Pinned kPinned[] = {
    {0, ScrA1, "ScrA1", "manual mode"},
    {3, ScrC, "ScrC", "set-up menu and machine parameters"},
    {15, ScrKKP, "ScrKKP", "concave/convex program, parameter view"},
    {26, ScrB1, "ScrB1", "plunge program, parameter view"},
    {27, ScrD1, "ScrD1", "plunge program, running view"},
    {34, Wx, "ScrD5", "position program, running view"},
    {35, Wx, "ScrB5", "position program, parameter view"},
    {38, ScrB11, "ScrB11", "dressing parameters"},
    {255, ScrJ7, "ScrJ7", "waiting for the controller"},
    // Gaps between codes with a screen, and past the last below 255.
    {7, ScrX, "ScrX", "unknown mode"},
    {17, ScrX, "ScrX", "unknown mode"},
    {39, ScrX, "ScrX", "unknown mode"},
    {254, ScrX, "ScrX", "unknown mode"},
};

TEST(ModeScreens, PinnedCodesHaveTheirScreenNameAndText) {
  for (const Pinned& p : kPinned) {
    SCOPED_TRACE(int{p.code});
    const ModeScreen& m = ModeScreenOf(p.code);
    EXPECT_EQ(m.rezim, p.code);
    EXPECT_EQ(m.screen, p.screen);
    EXPECT_EQ(ScreenOf(p.code), p.screen);
    EXPECT_STREQ(m.name, p.name);
    EXPECT_STREQ(m.text, p.text);
  }
}

TEST(ModeScreens, ThirtyCodesHaveAScreenAndEveryOtherByteShowsTheUnknownMode) {
  int with_screen = 0;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const ModeScreen& m = ModeScreenOf(static_cast<uint8_t>(code));
    ASSERT_NE(m.screen, nullptr);
    EXPECT_EQ(m.rezim, code);
    EXPECT_EQ(ScreenOf(static_cast<uint8_t>(code)), m.screen);
    if (m.screen == ScrX) {
      EXPECT_STREQ(m.name, "ScrX");
      EXPECT_STREQ(m.text, "unknown mode");
    } else {
      ++with_screen;
    }
  }
  EXPECT_EQ(with_screen, 30);
  EXPECT_EQ(ModeScreens().size(), 30u);
}

// Rows ascend without a repeated code, and no two share a name or a text:
// a row copied for a new screen and left half-edited shows here.
TEST(ModeScreens, RowsAscendAndEachHasItsOwnNameAndText) {
  std::set<std::string> names, texts;
  int last = -1;
  for (const ModeScreen& m : ModeScreens()) {
    SCOPED_TRACE(int{m.rezim});
    EXPECT_GT(m.rezim, last);
    last = m.rezim;
    EXPECT_NE(m.screen, ScrX);
    EXPECT_EQ(std::string(m.name).rfind("Scr", 0), 0u) << m.name;
    EXPECT_NE(std::string(m.text), "");
    EXPECT_TRUE(names.insert(m.name).second) << m.name;
    EXPECT_TRUE(texts.insert(m.text).second) << m.text;
  }
}

}  // namespace
