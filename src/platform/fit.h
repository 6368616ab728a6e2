// Where the picture goes in the window, and what the window's pixels show:
// the one place that decides both, so that the pixels drawn and the points a
// pointer hits always agree. Device-free: the window layer, the tests and the
// benchmark use it directly.
//
//   Whole  the whole 640 x 480 screen at the largest whole-number scale that
//          fits (at least 1), centred; sharp pixels
//   Fill   only the panel band (screen rows 104..375) as large as the output
//          allows, centred: a whole-number upscale followed by a smooth
//          downscale to the final size, so the pixels stay even and sharp.
//          The black band below it (rows 376..479, where the link monitor
//          writes) goes into the output's rows under the picture, at the
//          largest whole-number scale they hold
#pragma once
#include <cstdint>
#include <vector>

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
  // Fill: where the whole screen would lie at the whole-number scale
  // band_scale for its black band to show in the output's rows under the
  // picture, centred across (clipped by the output's edges); w 0 when no row
  // is left there.
  ScreenRect band_at{0, 0, 0, 0};
  int band_scale = 0;
};

PictureFit FitPicture(FitMode mode, int out_w, int out_h);
// The part of the screen a fit shows: all of it, or the panel band.
ScreenRect FitSource(FitMode mode);
// The window's first size for a fit: the part shown at the requested scale,
// or for 0 at the largest whole number that leaves room for the window's
// decorations on the desktop.
ScreenRect InitialWindow(FitMode mode, int requested_scale, int usable_w, int usable_h);
// The largest scale up to `requested` (at least 1) at which the part shown
// lies wholly inside usable_w x usable_h.
int FittingScale(FitMode mode, int requested, int usable_w, int usable_h);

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

// The fill fit's pixels. Each output pixel samples the band upscaled by
// fit.scale (nearest) with a bilinear filter: along each axis it lies
// between two upscaled pixels, which mostly belong to the same screen pixel,
// so it is that pixel's colour; only where two screen pixels meet does it
// mix them. Made once for a fit; it converts any part of the output straight
// from the screen's indices, so a change costs the output pixels it covers
// and no picture of the full upscaled size is ever made.
class FillScaler {
 public:
  void Setup(const PictureFit& fit);
  const PictureFit& fit() const { return fit_; }
  // The output pixels (a rectangle within fit.dst) that read any pixel of
  // screen rectangle r; empty (w or h 0) when r is off the band.
  ScreenRect OutputOf(const ScreenRect& r) const;
  // Output rectangle o (within fit.dst) through the colours `px` into `out`,
  // which points at o's top-left pixel; `pitch` is out's row length.
  void Convert(const uint8_t* screen, const uint32_t px[16], const ScreenRect& o, uint32_t* out,
               int pitch) const;

  // Along one axis: the two screen pixels an output pixel mixes and the
  // second one's weight in 256ths (0: the first pixel alone).
  struct Tap {
    int16_t a = 0, b = 0;
    uint16_t wb = 0;
  };
  const std::vector<Tap>& columns() const { return cols_; }
  const std::vector<Tap>& rows() const { return rows_; }

 private:
  PictureFit fit_;
  std::vector<Tap> cols_, rows_;
  // Two screen rows mixed across, for Convert: one output row wide.
  mutable std::vector<uint32_t> upper_, lower_;
};
