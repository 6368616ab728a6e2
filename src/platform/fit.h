// Where the picture goes in the window, and what the window's pixels show:
// the one place that decides both, so that the pixels drawn and the points a
// pointer hits always agree. Device-free: the window layer, the tests and the
// benchmark use it directly.
//
//   Whole  the whole 640 x 480 screen at the largest whole-number scale that
//          fits (at least 1), centred; sharp pixels
//   Fill   only the panel band (screen rows 104..375) as large as the output
//          allows, centred: a whole-number upscale followed by a smooth
//          downscale to the final size, so the pixels stay even and sharp
#pragma once
#include <cstdint>

#include "graphics/hit.h"
#include "platform/present.h"

enum class FitMode : uint8_t { Whole, Fill };

struct PictureFit {
  FitMode mode = FitMode::Whole;
  ScreenRect src{0, 0, kScreenW, kScreenH};  // the part of the screen shown
  ScreenRect dst{0, 0, kScreenW, kScreenH};  // where it goes in the output
  // Whole: the scale. Fill: the whole-number upscale before the smooth
  // downscale (the final size is dst); 1 when the output is not larger.
  int scale = 1;
};

PictureFit FitPicture(FitMode mode, int out_w, int out_h);

// The screen pixel whose image covers the centre of output pixel (ox, oy),
// extended beyond the picture's edges in the same steps. Any input: the
// result is clamped to the 16-bit range.
struct ScreenPoint {
  int16_t x = 0, y = 0;
  bool on_picture = false;  // within src, so shown at (ox, oy)
};
ScreenPoint OutputToScreen(const PictureFit& fit, int ox, int oy);

// What the operator touches at output pixel (ox, oy): Nothing off the picture.
PanelTarget HitTest(const PictureFit& fit, int ox, int oy);
