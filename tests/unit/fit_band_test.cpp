// The fill fit's black band: the picture where it always was, the band in
// the rows under it at the largest whole scale they hold; and the largest
// scale a screen holds for a window asked at a larger one.
#include <gtest/gtest.h>

#include "platform/fit.h"

namespace {

struct BandCase {
  int out_w, out_h;
  ScreenRect dst;  // the picture: what the fill fit has always given
  int scale;
  ScreenRect band_at;  // w 0: no row left under the picture
  int band_scale;
};

void ExpectRect(const ScreenRect& got, const ScreenRect& want, const char* what) {
  EXPECT_EQ(got.x, want.x) << what;
  EXPECT_EQ(got.y, want.y) << what;
  EXPECT_EQ(got.w, want.w) << what;
  EXPECT_EQ(got.h, want.h) << what;
}

TEST(FillBand, GoesUnderThePictureWhichStaysWhereItWas) {
  const BandCase cases[] = {
      {1280, 1024, {0, 240, 1280, 544}, 2, {0, 32, 1280, 960}, 2},
      {1024, 768, {0, 166, 1024, 435}, 2, {192, 225, 640, 480}, 1},
      {1920, 1080, {0, 132, 1920, 816}, 3, {640, 572, 640, 480}, 1},
      {800, 600, {0, 130, 800, 340}, 2, {80, 94, 640, 480}, 1},
      // Narrower than the screen: the band's middle, clipped by the edges.
      {600, 400, {0, 72, 600, 255}, 1, {-20, -49, 640, 480}, 1},
      // No row under the picture.
      {640, 272, {0, 0, 640, 272}, 1, {0, 0, 0, 0}, 0},
      {1000, 300, {147, 0, 705, 300}, 2, {0, 0, 0, 0}, 0},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.out_w) + " x " + std::to_string(c.out_h));
    const PictureFit f = FitPicture(FitMode::Fill, c.out_w, c.out_h);
    ExpectRect(f.dst, c.dst, "the picture");
    EXPECT_EQ(f.scale, c.scale);
    ExpectRect(f.band_at, c.band_at, "the band");
    EXPECT_EQ(f.band_scale, c.band_scale);
    if (f.band_at.w > 0) {
      EXPECT_EQ(f.band_at.y + (kPanelBottom + 1) * f.band_scale, f.dst.y + f.dst.h)
          << "the band's first row right under the picture";
    }
  }
}

TEST(FillBand, TheWholeFitHasNone) {
  EXPECT_EQ(FitPicture(FitMode::Whole, 1280, 1024).band_at.w, 0);
}

TEST(FittingScale, TheLargestUpToTheOneAskedThatTheScreenHolds) {
  struct Case {
    FitMode mode;
    int requested, w, h, fits;
  };
  const Case cases[] = {
      {FitMode::Whole, 3, 1280, 1024, 2}, {FitMode::Whole, 2, 1280, 1024, 2},
      {FitMode::Whole, 5, 3840, 2160, 4}, {FitMode::Whole, 2, 320, 200, 1},
      {FitMode::Fill, 3, 1280, 1024, 2},  {FitMode::Fill, 4, 2560, 1440, 4},
      {FitMode::Fill, 1, 1920, 1080, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FittingScale(c.mode, c.requested, c.w, c.h), c.fits)
        << c.requested << " on " << c.w << " x " << c.h;
}

}  // namespace
