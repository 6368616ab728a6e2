// The fill fit's pixels against the two steps it stands for, done the long
// way here: the band upscaled by a whole number with nearest pixels into a
// picture of its own, then that picture sampled bilinearly at each output
// pixel's centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/fit.h"

namespace {

// Colours far apart in every byte, so a wrong mix shows.
const uint32_t kPx[16] = {0xFF000000, 0xFF202020, 0xFF000028, 0xFF001DFF, 0xFF002800, 0xFF00FF00,
                          0xFF002828, 0xFF00FFFF, 0xFF280000, 0xFFFF0000, 0xFF280028, 0xFFFF00FF,
                          0xFF282800, 0xFFFFFF00, 0xFFC0C0C0, 0xFFFFFFFF};

std::vector<uint8_t> RandomScreen(unsigned seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> s(kScreenW * kScreenH);
  // Runs of one colour, as pictures have, and single pixels between them.
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = static_cast<uint8_t>(g() & 15);
    const size_t run = 1 + g() % 6;
    for (size_t k = 0; k < run && i < s.size(); ++k) s[i++] = c;
  }
  return s;
}

// The long way: out_w x out_h pixels of the whole output.
std::vector<uint32_t> Reference(const std::vector<uint8_t>& screen, const PictureFit& f) {
  const int k = f.scale, uw = f.src.w * k, uh = f.src.h * k;
  std::vector<uint32_t> up(static_cast<size_t>(uw) * uh);
  for (int y = 0; y < uh; ++y)
    for (int x = 0; x < uw; ++x)
      up[static_cast<size_t>(y) * uw + x] =
          kPx[screen[(f.src.y + y / k) * kScreenW + f.src.x + x / k]];
  std::vector<uint32_t> out(static_cast<size_t>(f.dst.w) * f.dst.h);
  for (int j = 0; j < f.dst.h; ++j)
    for (int i = 0; i < f.dst.w; ++i) {
      const double tx = (i + 0.5) * uw / f.dst.w - 0.5, ty = (j + 0.5) * uh / f.dst.h - 0.5;
      const int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
      const double fx = tx - x0, fy = ty - y0;
      auto at = [&](int x, int y) {
        return up[static_cast<size_t>(std::min(y, uh - 1)) * uw + std::min(x, uw - 1)];
      };
      uint32_t v = 0;
      for (int byte = 0; byte < 4; ++byte) {
        auto ch = [&](uint32_t p) { return static_cast<double>((p >> (8 * byte)) & 0xFF); };
        const double top = ch(at(x0, y0)) * (1 - fx) + ch(at(x0 + 1, y0)) * fx;
        const double bottom = ch(at(x0, y0 + 1)) * (1 - fx) + ch(at(x0 + 1, y0 + 1)) * fx;
        v |= static_cast<uint32_t>(std::lround(top * (1 - fy) + bottom * fy)) << (8 * byte);
      }
      out[static_cast<size_t>(j) * f.dst.w + i] = v;
    }
  return out;
}

std::vector<uint32_t> Converted(const std::vector<uint8_t>& screen, const FillScaler& s) {
  const ScreenRect d = s.fit().dst;
  std::vector<uint32_t> out(static_cast<size_t>(d.w) * d.h);
  s.Convert(screen.data(), kPx, d, out.data(), d.w);
  return out;
}

int MaxByteDifference(uint32_t a, uint32_t b) {
  int m = 0;
  for (int byte = 0; byte < 4; ++byte)
    m = std::max(m, std::abs(static_cast<int>((a >> (8 * byte)) & 0xFF) -
                             static_cast<int>((b >> (8 * byte)) & 0xFF)));
  return m;
}

const struct {
  int w, h;
} kOutputs[] = {{1024, 768}, {800, 300}, {1366, 768}, {1280, 1024}, {1920, 1080}};

// Within rounding of the two steps done the long way, for fits with and
// without a whole-number size.
TEST(FillScaler, MatchesTheUpscaleAndTheSmoothDownscale) {
  const std::vector<uint8_t> screen = RandomScreen(1);
  for (const auto& o : kOutputs) {
    FillScaler s;
    s.Setup(FitPicture(FitMode::Fill, o.w, o.h));
    const std::vector<uint32_t> want = Reference(screen, s.fit()), got = Converted(screen, s);
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      worst = std::max(worst, MaxByteDifference(got[i], want[i]));
    EXPECT_LE(worst, 2) << o.w << "x" << o.h;
  }
}

// Where the fit is a whole multiple of the band, nothing is mixed: each
// screen pixel is a square of its own colour.
TEST(FillScaler, AWholeMultipleIsSharpPixels) {
  const std::vector<uint8_t> screen = RandomScreen(2);
  for (const auto& o : {kOutputs[3], kOutputs[4]}) {
    FillScaler s;
    s.Setup(FitPicture(FitMode::Fill, o.w, o.h));
    const PictureFit& f = s.fit();
    ASSERT_EQ(f.dst.w, f.src.w * f.scale);
    const std::vector<uint32_t> got = Converted(screen, s);
    for (int j = 0; j < f.dst.h; ++j)
      for (int i = 0; i < f.dst.w; ++i)
        ASSERT_EQ(got[static_cast<size_t>(j) * f.dst.w + i],
                  kPx[screen[(f.src.y + j / f.scale) * kScreenW + i / f.scale]])
            << o.w << "x" << o.h << " at " << i << "," << j;
  }
}

// Sharp and even: an output column mixes at most two neighbouring screen
// pixels, and each screen pixel's share of the output columns stays within
// half a column of the scale (1.6 at 1024 x 768), where nearest pixels would
// give some one column and others two.
TEST(FillScaler, PixelsStaySharpAndEven) {
  FillScaler s;
  s.Setup(FitPicture(FitMode::Fill, 1024, 768));
  const double scale = 1024.0 / 640;
  std::vector<double> share(kScreenW, 0);
  for (const FillScaler::Tap& t : s.columns()) {
    EXPECT_TRUE(t.b == t.a || t.b == t.a + 1) << t.a << " " << t.b;
    share[t.a] += 1 - t.wb / 256.0;
    share[t.b] += t.wb / 256.0;
  }
  for (int x = 0; x < kScreenW; ++x) EXPECT_NEAR(share[x], scale, 0.5) << x;
}

// The weights are rounded to the nearest 256th, not cut: a cut weight is
// within a byte of the right colour, so only the weights themselves show
// it. At 1024 x 768 the band's 272 rows go through 544 upscaled rows onto
// 435, so output row j's centre lies at (j + 1/2) 544 / 435 - 1/2; the
// expected rows and weights were worked out by hand from that.
TEST(FillScaler, RowWeightsAreRoundedToTheNearest256th) {
  FillScaler s;
  s.Setup(FitPicture(FitMode::Fill, 1024, 768));
  ASSERT_EQ(s.fit().dst.h, 435);
  ASSERT_EQ(s.fit().scale, 2);
  const struct {
    int j, a, b, wb;  // output row; its two screen rows; b's weight
  } kRows[] = {
      {1, 104, 105, 96},    // 96.22
      {3, 105, 106, 225},   // 224.51
      {4, 106, 107, 33},    // 32.66
      {6, 107, 108, 161},   // 160.96
      {9, 109, 110, 97},    // 97.40
      {11, 110, 111, 226},  // 225.69
  };
  for (const auto& r : kRows) {
    const FillScaler::Tap& t = s.rows()[r.j];
    EXPECT_EQ(t.a, r.a) << "row " << r.j;
    EXPECT_EQ(t.b, r.b) << "row " << r.j;
    EXPECT_EQ(t.wb, r.wb) << "row " << r.j;
  }
}

// A change converts only the output it covers, and all of it: outside
// OutputOf the picture is the same as before the change.
TEST(FillScaler, AChangeCostsTheOutputItCovers) {
  const ScreenRect changes[] = {
      {368, 126, 48, 49},   // a key
      {16, 120, 320, 240},  // the display
      {0, 104, 1, 1},       // the band's first pixel
      {639, 375, 1, 1},     // and its last
      {200, 60, 50, 30},    // above the band: nothing
  };
  for (const auto& o : kOutputs) {
    FillScaler s;
    s.Setup(FitPicture(FitMode::Fill, o.w, o.h));
    const ScreenRect d = s.fit().dst;
    for (const ScreenRect& r : changes) {
      std::vector<uint8_t> before = RandomScreen(3), after = before;
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) after[y * kScreenW + x] ^= 0x0F;
      const std::vector<uint32_t> a = Converted(before, s), b = Converted(after, s);
      const ScreenRect c = s.OutputOf(r);
      std::vector<uint32_t> patched = a;
      if (c.w > 0 && c.h > 0)
        s.Convert(after.data(), kPx, c,
                  patched.data() + static_cast<size_t>(c.y - d.y) * d.w + (c.x - d.x), d.w);
      EXPECT_EQ(patched, b) << o.w << "x" << o.h << " change at " << r.x << "," << r.y;
      if (r.y < 104) {
        EXPECT_EQ(c.w * c.h, 0);
      }
    }
  }
}

}  // namespace
