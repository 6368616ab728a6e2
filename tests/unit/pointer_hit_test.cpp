// Where the picture goes in the window and what a pointer hits there, for
// the whole-number scales and the fill fit, letterboxed. A target's window
// pixels are worked out here from its screen pixels, pinned by hand: a window
// pixel belongs to an area when its centre lies on the area's image.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/geometry.h"
#include "graphics/hit.h"
#include "platform/fit.h"
#include "platform/pointer.h"

// Failures name the target.
void PrintTo(const PanelTarget& t, std::ostream* os) {
  static const char* const kinds[] = {"nothing", "key", "position", "knob", "display"};
  *os << kinds[static_cast<int>(t.kind)] << " " << int{t.index};
}

namespace {

struct FitCase {
  const char* name;
  FitMode mode;
  int out_w, out_h;
  ScreenRect dst;  // where the shown part of the screen lands
  int scale;
};

const FitCase kFits[] = {
    {"scale 1", FitMode::Whole, 640, 480, {0, 0, 640, 480}, 1},
    {"scale 1 letterboxed", FitMode::Whole, 700, 531, {30, 25, 640, 480}, 1},
    {"scale 2 letterboxed", FitMode::Whole, 1400, 1000, {60, 20, 1280, 960}, 2},
    {"scale 3 letterboxed", FitMode::Whole, 2000, 1500, {40, 30, 1920, 1440}, 3},
    {"fill 1024x768", FitMode::Fill, 1024, 768, {0, 166, 1024, 435}, 2},
    {"fill 1280x1024", FitMode::Fill, 1280, 1024, {0, 240, 1280, 544}, 2},
    {"fill 1920x1080", FitMode::Fill, 1920, 1080, {0, 132, 1920, 816}, 3},
    {"fill pillarboxed 800x300", FitMode::Fill, 800, 300, {47, 0, 705, 300}, 2},
};

// The shown part of the screen: all of it, or the panel band for the fill.
ScreenRect Source(FitMode m) {
  return m == FitMode::Whole ? ScreenRect{0, 0, 640, 480} : ScreenRect{0, 104, 640, 272};
}

// First and last window pixel along one axis whose centre lies on the image
// of source pixels [a, a + n): the image runs from d0 + (a - s0) k to
// d0 + (a + n - s0) k with k = dlen / slen, and pixel o's centre is o + 1/2.
struct Span {
  int first, last;
};
int CeilDiv(long long p, long long q) {
  return static_cast<int>(p >= 0 ? (p + q - 1) / q : -(-p / q));
}
Span SpanOf(int a, int n, int s0, int slen, int d0, int dlen) {
  // o >= d0 + (a - s0) k - 1/2, in halves: 2 o slen >= 2 d0 slen + 2 (a - s0) dlen - slen.
  auto first_at = [&](int edge) {
    return CeilDiv(2LL * d0 * slen + 2LL * (edge - s0) * dlen - slen, 2LL * slen);
  };
  return {first_at(a), first_at(a + n) - 1};
}

struct Named {
  std::string name;
  PanelArea area;
  PanelTarget target;
};
// Each target's screen pixels, written out by hand from the panel's
// pictures rather than taken from the geometry the hit test uses.
std::vector<Named> Targets() {
  constexpr PanelTargetKind kKey = PanelTargetKind::Key, kAt = PanelTargetKind::SwitchPosition;
  return {
      {"F1", {368, 126, 48, 49}, {kKey, 0}},
      {"F2", {368, 186, 48, 49}, {kKey, 1}},
      {"F3", {368, 246, 48, 49}, {kKey, 2}},
      {"F4", {368, 306, 48, 49}, {kKey, 3}},
      {"open hand", {468, 205, 27, 27}, {kAt, 0}},
      {"dressing tool", {496, 187, 17, 29}, {kAt, 1}},
      {"loop", {514, 182, 27, 30}, {kAt, 2}},
      {"box marked N", {542, 187, 20, 29}, {kAt, 3}},
      {"diamond", {563, 207, 28, 27}, {kAt, 4}},
      {"75 degrees right of up", {569, 235, 22, 20}, {kAt, 5}},
      {"100 degrees right of up", {569, 256, 22, 21}, {kAt, 6}},
      {"display", {16, 120, 320, 240}, {PanelTargetKind::Display, 0}},
  };
}

TEST(PictureFit, PlacesThePictureForEachFit) {
  for (const FitCase& c : kFits) {
    const PictureFit f = FitPicture(c.mode, c.out_w, c.out_h);
    const ScreenRect src = Source(c.mode);
    EXPECT_EQ(f.src.y, src.y) << c.name;
    EXPECT_EQ(f.src.h, src.h) << c.name;
    EXPECT_EQ(f.dst.x, c.dst.x) << c.name;
    EXPECT_EQ(f.dst.y, c.dst.y) << c.name;
    EXPECT_EQ(f.dst.w, c.dst.w) << c.name;
    EXPECT_EQ(f.dst.h, c.dst.h) << c.name;
    EXPECT_EQ(f.scale, c.scale) << c.name;
  }
}

// Every pixel on the edge of each key's, switch position's and the
// display's image hits it, and every pixel one outside hits nothing.
TEST(PictureFit, EdgePixelsOfEachTargetHitItAndOnePixelOutsideHitsNothing) {
  for (const FitCase& c : kFits) {
    const PictureFit f = FitPicture(c.mode, c.out_w, c.out_h);
    const ScreenRect src = Source(c.mode);
    for (const Named& t : Targets()) {
      const Span x = SpanOf(t.area.x, t.area.w, src.x, src.w, c.dst.x, c.dst.w);
      const Span y = SpanOf(t.area.y, t.area.h, src.y, src.h, c.dst.y, c.dst.h);
      const std::string where = std::string(c.name) + ", " + t.name;
      for (int ox = x.first; ox <= x.last; ++ox) {
        EXPECT_EQ(HitTest(f, ox, y.first), t.target) << where << " top " << ox;
        EXPECT_EQ(HitTest(f, ox, y.last), t.target) << where << " bottom " << ox;
        EXPECT_EQ(HitTest(f, ox, y.first - 1), PanelTarget{}) << where << " above " << ox;
        EXPECT_EQ(HitTest(f, ox, y.last + 1), PanelTarget{}) << where << " below " << ox;
      }
      for (int oy = y.first; oy <= y.last; ++oy) {
        EXPECT_EQ(HitTest(f, x.first, oy), t.target) << where << " left " << oy;
        EXPECT_EQ(HitTest(f, x.last, oy), t.target) << where << " right " << oy;
        EXPECT_EQ(HitTest(f, x.first - 1, oy), PanelTarget{}) << where << " left of " << oy;
        EXPECT_EQ(HitTest(f, x.last + 1, oy), PanelTarget{}) << where << " right of " << oy;
      }
    }
  }
}

// The rule above, pinned by hand for two cases: F1 and the loop position.
TEST(PictureFit, KnownEdgesInTheWindow) {
  const struct {
    const char* name;
    FitMode mode;
    int out_w, out_h;
    PanelTarget target;
    int x0, y0, x1, y1;  // its first and last window pixels
  } cases[] = {
      {"F1 at scale 2", FitMode::Whole, 1400, 1000, {PanelTargetKind::Key, 0}, 796, 272, 891, 369},
      {"F1 filling 1024x768",
       FitMode::Fill,
       1024,
       768,
       {PanelTargetKind::Key, 0},
       589,
       201,
       665,
       279},
      {"loop filling 1024x768",
       FitMode::Fill,
       1024,
       768,
       {PanelTargetKind::SwitchPosition, 2},
       822,
       291,
       865,
       338},
  };
  for (const auto& c : cases) {
    const PictureFit f = FitPicture(c.mode, c.out_w, c.out_h);
    EXPECT_EQ(HitTest(f, c.x0, c.y0), c.target) << c.name;
    EXPECT_EQ(HitTest(f, c.x1, c.y1), c.target) << c.name;
    EXPECT_EQ(HitTest(f, c.x0 - 1, c.y0), PanelTarget{}) << c.name;
    EXPECT_EQ(HitTest(f, c.x1, c.y1 + 1), PanelTarget{}) << c.name;
  }
}

// The knob: its centre and the ends of its horizontal diameter, and the
// plate just beyond.
TEST(PictureFit, TheKnobIsItsDisc) {
  for (const FitCase& c : kFits) {
    const PictureFit f = FitPicture(c.mode, c.out_w, c.out_h);
    const ScreenRect src = Source(c.mode);
    auto at = [&](int sx, int sy) {
      const Span x = SpanOf(sx, 1, src.x, src.w, c.dst.x, c.dst.w);
      const Span y = SpanOf(sy, 1, src.y, src.h, c.dst.y, c.dst.h);
      return HitTest(f, x.first, y.first);
    };
    const PanelTarget knob{PanelTargetKind::Knob, 0};
    EXPECT_EQ(at(527, 256), knob) << c.name;
    EXPECT_EQ(at(488, 256), knob) << c.name;
    EXPECT_EQ(at(566, 256), knob) << c.name;
    EXPECT_EQ(at(487, 256), PanelTarget{}) << c.name;
    EXPECT_EQ(at(567, 256), PanelTarget{}) << c.name;
    EXPECT_EQ(at(527, 296), knob) << c.name;
    EXPECT_EQ(at(527, 297), PanelTarget{}) << c.name;
  }
}

// Anything outside the picture hits nothing, whatever the coordinates:
// the letterbox, the black rows the fill leaves out, and far-off values.
TEST(PictureFit, OutsideThePictureHitsNothing) {
  const PictureFit fill = FitPicture(FitMode::Fill, 1024, 768);
  const PictureFit whole = FitPicture(FitMode::Whole, 2000, 1500);
  const struct {
    const char* name;
    const PictureFit& fit;
    int ox, oy;
  } cases[] = {
      {"letterbox left of the picture", whole, 39, 700},
      {"letterbox below the picture", whole, 1000, 1470},
      {"above the band", fill, 600, 165},
      {"below the band", fill, 600, 601},
      {"far left", whole, INT_MIN, 700},
      {"far down", fill, 600, INT_MAX},
      {"both far", fill, INT_MAX, INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(HitTest(c.fit, c.ox, c.oy), PanelTarget{}) << c.name;
  // Beyond the edges the screen coordinates go on in the same steps.
  const ScreenPoint p = OutputToScreen(whole, 39 - 30, 700);
  EXPECT_FALSE(p.on_picture);
  EXPECT_EQ(p.x, -11);
  const ScreenPoint far = OutputToScreen(fill, INT_MAX, INT_MIN);
  EXPECT_EQ(far.x, INT16_MAX);
  EXPECT_EQ(far.y, INT16_MIN);
}

// The fill fit gives the display at least one and a half times its size on
// a 1024 x 768 panel, where the whole-number fit leaves it at its own.
TEST(PictureFit, FillMakesTheDisplayLargerOnACommonPanel) {
  const PictureFit whole = FitPicture(FitMode::Whole, 1024, 768);
  const PictureFit fill = FitPicture(FitMode::Fill, 1024, 768);
  EXPECT_EQ(whole.dst.w, 640);
  EXPECT_GE(fill.dst.w * 2, 640 * 3);
}

}  // namespace

namespace {

// In full screen the pointer hides after three seconds without the mouse
// moving and shows again when it moves; in a window it never hides; the
// main loop's wait ends when it is due to hide.
TEST(PointerHider, HidesWhenStillInFullScreenOnly) {
  constexpr int64_t kS = 1000000;
  PointerHider h;
  h.SetFullscreen(false, 0);
  EXPECT_TRUE(h.Visible(100 * kS));
  EXPECT_EQ(h.WaitMs(100 * kS, 1000), 1000);
  h.SetFullscreen(true, 10 * kS);
  EXPECT_TRUE(h.Visible(10 * kS + 2999999));
  EXPECT_FALSE(h.Visible(13 * kS));
  EXPECT_EQ(h.WaitMs(11 * kS, 5000), 2000);
  EXPECT_EQ(h.WaitMs(11 * kS, -1), 2000);
  EXPECT_EQ(h.WaitMs(11 * kS, 500), 500);
  EXPECT_EQ(h.WaitMs(13 * kS, 5000), 5000);  // hidden already: nothing to wait for
  h.MouseMoved(20 * kS);
  EXPECT_TRUE(h.Visible(20 * kS));
  EXPECT_FALSE(h.Visible(23 * kS));
  h.SetFullscreen(false, 30 * kS);
  EXPECT_TRUE(h.Visible(40 * kS));
}

}  // namespace
