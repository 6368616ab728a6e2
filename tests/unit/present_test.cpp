// The window's CPU work: what changed between two pictures, the conversion
// of a rectangle into scaled pixels (the vector kernel against the plain
// one), the pacing of presents, and where a rectangle lands in the window.
#include "platform/present.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/vram.h"
#include "link/records.h"
#include "screens/screen.h"

namespace {

using Picture = std::vector<uint8_t>;

Picture Blank(uint8_t c = 0) { return Picture(kDisplayW * kDisplayH, c); }

std::string Show(const ScreenRect& r) {
  return "{" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h) + "}";
}

bool Inside(const ScreenRect& r, int x, int y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// The rectangles FindChanges gives for `was` -> `now` must cover every
// changed pixel, stay inside the rows and columns that changed, not
// overlap, and leave `shown` equal to `now`.
::testing::AssertionResult ChangesFit(const Picture& was, const Picture& now, int max_rects) {
  Picture shown = was;
  ScreenRect r[kMaxChanges];
  const int n = FindChanges(now.data(), shown.data(), r);
  if (shown != now) return ::testing::AssertionFailure() << "shown is not brought up to date";
  if (n > max_rects) return ::testing::AssertionFailure() << n << " rectangles";
  int x0 = kDisplayW, y0 = kDisplayH, x1 = -1, y1 = -1;
  for (int y = 0; y < kDisplayH; ++y)
    for (int x = 0; x < kDisplayW; ++x) {
      if (was[y * kDisplayW + x] == now[y * kDisplayW + x]) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
      if (std::none_of(r, r + n, [&](const ScreenRect& q) { return Inside(q, x, y); }))
        return ::testing::AssertionFailure() << "(" << x << "," << y << ") changed, not sent";
    }
  if (x1 < 0 && n != 0) return ::testing::AssertionFailure() << "nothing changed, " << n << " sent";
  for (int i = 0; i < n; ++i) {
    if (r[i].w <= 0 || r[i].h <= 0 || r[i].x < x0 || r[i].y < y0 || r[i].x + r[i].w > x1 + 1 ||
        r[i].y + r[i].h > y1 + 1)
      return ::testing::AssertionFailure() << Show(r[i]) << " outside the changed area";
    for (int j = 0; j < i; ++j)
      if (r[j].y + r[j].h > r[i].y)
        return ::testing::AssertionFailure() << Show(r[j]) << " and " << Show(r[i]) << " overlap";
  }
  return ::testing::AssertionSuccess();
}

TEST(Changes, AnUnchangedPictureSendsNothing) {
  Picture a = Blank(3), shown = a;
  a[1000] = 7;
  shown[1000] = 7;
  ScreenRect r[kMaxChanges];
  EXPECT_EQ(FindChanges(a.data(), shown.data(), r), 0);
}

TEST(Changes, RectanglesCoverWhatChangedAndNoMore) {
  struct Case {
    const char* name;
    std::vector<ScreenRect> changed;  // each filled with a new colour
    int rects;                        // at most
  } cases[] = {
      {"one pixel", {{17, 33, 1, 1}}, 1},
      {"the corners", {{0, 0, 1, 1}}, 1},
      {"the last pixel", {{639, 479, 1, 1}}, 1},
      {"a whole row", {{0, 200, 640, 1}}, 1},
      {"the whole screen", {{0, 0, 640, 480}}, 1},
      {"a block across words", {{5, 40, 13, 9}}, 1},
      {"two far apart", {{10, 10, 4, 4}, {600, 400, 8, 2}}, 2},
      {"rows touching: one band", {{10, 10, 4, 4}, {100, 14, 4, 4}}, 1},
      {"more bands than rectangles",
       {{0, 0, 1, 1}, {5, 10, 1, 1}, {9, 50, 2, 1}, {7, 52, 1, 1}, {3, 300, 1, 1}, {1, 479, 5, 1}},
       kMaxChanges},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture was = Blank(1);
    Picture now = was;
    for (const auto& r : c.changed)
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) now[y * kDisplayW + x] = 9;
    EXPECT_TRUE(ChangesFit(was, now, c.rects));
  }
}

TEST(Changes, FarBandsStaySeparateWhenNearOnesAreMerged) {
  // Six one-row bands; the two pairs nearest each other are merged, the
  // lone bands at the top and bottom keep their own small rectangles.
  const Picture was = Blank();
  Picture now = was;
  for (int y : {0, 100, 102, 200, 203, 479}) now[y * kDisplayW + 320] = 5;
  Picture shown = was;
  ScreenRect r[kMaxChanges];
  ASSERT_EQ(FindChanges(now.data(), shown.data(), r), 4);
  const ScreenRect want[] = {{320, 0, 1, 1}, {320, 100, 1, 3}, {320, 200, 1, 4}, {320, 479, 1, 1}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Show(r[i]), Show(want[i])) << i;
}

// The manual screen with a new X read-out: only the read-out's rows go.
TEST(Changes, ANewReadOutSendsOnlyTheReadOut) {
  auto manual = [](int32_t x) {
    ClearRecords();
    InitScr();
    DATA3.REZIM = 0;
    DATA3.XOSX[0] = static_cast<uint8_t>(x >> 16);
    DATA3.XOSX[1] = static_cast<uint8_t>(x >> 8);
    DATA3.XOSX[2] = static_cast<uint8_t>(x);
    Screen();
    return Picture(ScreenPixels(), ScreenPixels() + kDisplayW * kDisplayH);
  };
  const Picture was = manual(12345), now = manual(-6789);
  ASSERT_NE(was, now);
  EXPECT_TRUE(ChangesFit(was, now, 1));
  Picture shown = was;
  ScreenRect r[kMaxChanges];
  ASSERT_EQ(FindChanges(now.data(), shown.data(), r), 1);
  // The read-out is one line of large digits inside the display window.
  EXPECT_GE(r[0].x, 16);
  EXPECT_LE(r[0].x + r[0].w, 336);
  EXPECT_GE(r[0].y, 120);
  EXPECT_LE(r[0].h, 32) << Show(r[0]);
  EXPECT_EQ(FindChanges(now.data(), shown.data(), r), 0);
}

// ---------------------------------------------------------------------------

struct Out {
  int pitch;
  std::vector<uint32_t> px;
};

constexpr uint32_t kUntouched = 0x5A5A5A5Au;

// `r` at `scale` into a buffer with room around it, whose untouched pixels
// keep kUntouched.
Out Convert(void (*fn)(const uint8_t*, const ScreenRect&, const uint32_t*, int, uint32_t*, int),
            const Picture& screen, const ScreenRect& r, const uint32_t px[16], int scale) {
  Out o;
  o.pitch = r.w * scale + 7;
  o.px.assign(static_cast<size_t>(o.pitch) * (r.h * scale + 2), kUntouched);
  fn(screen.data(), r, px, scale, o.px.data() + o.pitch + 3, o.pitch);
  return o;
}

TEST(Convert, EachPixelBecomesABlockOfItsColour) {
  std::mt19937 rng(7);
  Picture screen = Blank();
  for (auto& b : screen) b = static_cast<uint8_t>(rng() & 15);
  uint32_t px[16];
  for (int c = 0; c < 16; ++c) px[c] = 0xFF000000u | static_cast<uint32_t>(c * 0x10203);
  const ScreenRect rects[] = {{0, 0, 640, 480}, {3, 5, 1, 1}, {17, 100, 35, 3}, {600, 470, 40, 10}};
  for (const auto& r : rects)
    for (int scale = 1; scale <= 4; ++scale) {
      SCOPED_TRACE(Show(r) + " scale " + std::to_string(scale));
      const Out o = Convert(ConvertRectPlain, screen, r, px, scale);
      for (int y = 0; y < r.h * scale + 2; ++y)
        for (int x = 0; x < o.pitch; ++x) {
          const int sx = x - 3, sy = y - 1;
          const bool in = sx >= 0 && sx < r.w * scale && sy >= 0 && sy < r.h * scale;
          const uint32_t want =
              in ? px[screen[(r.y + sy / scale) * kDisplayW + r.x + sx / scale]] : kUntouched;
          ASSERT_EQ(o.px[static_cast<size_t>(y) * o.pitch + x], want) << x << "," << y;
        }
    }
}

TEST(Convert, TheVectorKernelGivesThePlainResult) {
  SCOPED_TRACE(std::string("kernel ") + ConvertKernel());
  std::mt19937 rng(94);
  Picture screen = Blank();
  // Whole bytes: only the low four bits may choose the colour.
  for (auto& b : screen) b = static_cast<uint8_t>(rng());
  for (int round = 0; round < 60; ++round) {
    uint32_t px[16];
    for (auto& p : px) p = static_cast<uint32_t>(rng());
    ScreenRect r;
    r.x = static_cast<int>(rng() % kDisplayW);
    r.y = static_cast<int>(rng() % kDisplayH);
    r.w = 1 + static_cast<int>(rng() % (kDisplayW - r.x));
    r.h = 1 + static_cast<int>(rng() % std::min(40, kDisplayH - r.y));
    if (round == 0) r = {0, 0, kDisplayW, kDisplayH};
    const int scale = 1 + round % 5;
    SCOPED_TRACE(Show(r) + " scale " + std::to_string(scale));
    const Out plain = Convert(ConvertRectPlain, screen, r, px, scale);
    const Out fast = Convert(ConvertRect, screen, r, px, scale);
    ASSERT_TRUE(plain.px == fast.px);
  }
}

TEST(Convert, PaletteFollowsThePixelLayout) {
  const uint8_t palette[48] = {63, 32, 0};  // colour 0: red 255, green 130, blue 0
  uint32_t px[16];
  PaletteToPixels(palette, PixelLayout{0, 8, 16, 0}, px);  // red in the low byte
  EXPECT_EQ(px[0], 0x000082FFu);
  PaletteToPixels(palette, PixelLayout{}, px);
  EXPECT_EQ(px[0], 0xFFFF8200u);
  EXPECT_EQ(px[1], 0xFF000000u);
}

// ---------------------------------------------------------------------------

TEST(Pacing, APictureWaitsOnlyForTheOneInFlightAndNeverLongerThanARefresh) {
  // One refresh of 16.667 ms; times in microseconds.
  PresentPacer p;
  p.SetPeriodUs(16667);
  EXPECT_TRUE(p.MaySend(5'000'000));  // the first picture goes at once

  // A present that has arrived when it returns holds nothing back, however
  // soon the next picture comes.
  p.Sent(5'000'000, false);
  EXPECT_TRUE(p.MaySend(5'000'001));
  EXPECT_EQ(p.WaitMs(5'000'001, 1000), 1000);  // nothing kept: the wait as asked

  // One in flight: a picture 4 ms later is kept; the completion lets it go.
  p.Sent(5'000'000, true);
  EXPECT_FALSE(p.MaySend(5'004'000));
  p.Keep(true);
  EXPECT_FALSE(p.Due(5'004'000));
  EXPECT_EQ(p.WaitMs(5'004'000, -1), 13);    // at the latest one refresh on, rounded up
  EXPECT_EQ(p.WaitMs(5'004'000, 1000), 13);  // a longer wait is cut short
  EXPECT_EQ(p.WaitMs(5'004'000, 5), 5);      // a shorter one stays
  p.Completed();
  EXPECT_TRUE(p.Due(5'004'500));
  EXPECT_EQ(p.WaitMs(5'004'500, -1), 0);  // due now: no wait at all
  p.Sent(5'004'500, true);
  EXPECT_FALSE(p.kept());

  // A completion that never comes holds the next picture one refresh at most.
  p.Keep(true);
  EXPECT_FALSE(p.Due(5'021'166));
  EXPECT_TRUE(p.Due(5'021'167));
  EXPECT_EQ(p.WaitMs(5'030'000, -1), 0);  // overdue

  // A picture that returns to what is shown needs nothing kept.
  p.Keep(false);
  EXPECT_FALSE(p.Due(6'000'000));
  EXPECT_EQ(p.WaitMs(5'031'000, -1), -1);
}

// ---------------------------------------------------------------------------

TEST(Geometry, ScreenRectanglesLandOnTheirBlocksInTheWindow) {
  struct Case {
    int out_w, out_h;
    ScreenRect r, want;
  } cases[] = {
      {640, 480, {16, 120, 320, 240}, {16, 120, 320, 240}},
      {1300, 1000, {16, 120, 320, 240}, {42, 260, 640, 480}},  // scale 2 at (10, 20)
      {1920, 1440, {639, 479, 1, 1}, {1917, 1437, 3, 3}},
  };
  for (const auto& c : cases) {
    const ScreenRect fit = FitScreen(c.out_w, c.out_h);
    EXPECT_EQ(Show(ScreenToOutput(fit, c.r)), Show(c.want)) << c.out_w << "x" << c.out_h;
  }
}

TEST(Geometry, AWindowSmallerThanTheScreenShowsOnlyWholePixels) {
  struct Case {
    int out_w, out_h;
    ScreenRect r, want;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}},
      {500, 400, {0, 0, 640, 480}, {70, 40, 500, 400}},  // the middle of the screen
      {500, 400, {0, 0, 60, 30}, {70, 40, 0, 0}},        // wholly outside
      {1279, 959, {0, 0, 640, 480}, {0, 0, 640, 480}},   // scale 1 with room
  };
  for (const auto& c : cases) {
    const ScreenRect fit = FitScreen(c.out_w, c.out_h);
    const ScreenRect v = VisiblePart(fit, c.out_w, c.out_h, c.r);
    EXPECT_EQ(Show(v), Show(c.want)) << c.out_w << "x" << c.out_h << " " << Show(c.r);
  }
}

}  // namespace
