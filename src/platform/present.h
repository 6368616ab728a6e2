// The CPU side of showing the screen, free of any device: the palette as
// pixels, the change detector over the 640 x 480 indices, the conversion of
// a changed rectangle into 32-bit pixels scaled by a whole number, and the
// geometry of the screen in the window. The window layer, the tests and the
// benchmark use it directly.
#pragma once
#include <cstdint>

#include "graphics/geometry.h"

constexpr int kDisplayW = kScreenW;
constexpr int kDisplayH = kScreenH;

struct ScreenRect {
  int x, y, w, h;
};

// ---- Geometry --------------------------------------------------------------

// Where the screen goes in an output of out_w x out_h: the largest whole
// scale that fits (at least 1), centred. The one place that decides the
// fit; everything that maps between screen and window goes through it.
ScreenRect FitScreen(int out_w, int out_h);
// A rectangle of the screen in the output's pixels, for the screen placed at
// `fit` (from FitScreen).
ScreenRect ScreenToOutput(const ScreenRect& fit, const ScreenRect& r);
// The part of the screen rectangle `r` whose pixels lie wholly inside an
// output of out_w x out_h with the screen at `fit`: all of it unless the
// output is smaller than the screen.
ScreenRect VisiblePart(const ScreenRect& fit, int out_w, int out_h, const ScreenRect& r);
// The window's first scale: the requested one, or for 0 the largest whole
// number that leaves room for the window's decorations on the desktop.
int InitialScale(int requested, int usable_w, int usable_h);

// ---- Colours ---------------------------------------------------------------

// Where the 8-bit red, green and blue go in a 32-bit pixel, and the bits
// every pixel carries besides (an opaque alpha).
struct PixelLayout {
  uint8_t red_shift = 16, green_shift = 8, blue_shift = 0;
  uint32_t fixed = 0xFF000000u;
};

// Each colour index as a pixel of `layout`; 6-bit values times 255/63,
// rounded.
void PaletteToPixels(const uint8_t palette[48], const PixelLayout& layout, uint32_t px[16]);
// The same as 0xFFRRGGBB.
void PaletteToRgb(const uint8_t palette[48], uint32_t rgb[16]);

// ---- What changed ----------------------------------------------------------

// At most this many rectangles a pass; bands beyond it are merged with
// their nearest neighbour.
constexpr int kMaxChanges = 4;

// Compares `screen` with `shown` (both kDisplayW x kDisplayH indices) and
// brings `shown` up to date. The changes come as bands of consecutive
// changed rows, each as wide as the changed columns of its rows, top to
// bottom; returns how many (0: nothing changed).
int FindChanges(const uint8_t* screen, uint8_t* shown, ScreenRect out[kMaxChanges]);

// ---- Pacing ----------------------------------------------------------------

// At most one picture in flight. A path whose present completes before it
// returns (SDL's surface and renderer paths) never has one in flight, and
// every picture goes out at once. A path told of its completion later (a
// shared-memory image, a frame callback) keeps the newest picture back while
// one is in flight and sends it when that completes, or one display refresh
// after the last present should the completion not come: no picture waits
// longer than that. What is kept is the caller's to remember (the newest
// picture is its screen as it then stands); nothing is copied. Times in
// microseconds of a monotonic clock.
class PresentPacer {
 public:
  void SetPeriodUs(int64_t period_us) { period_us_ = period_us; }
  // Whether a picture that comes at `now_us` may go out at once.
  bool MaySend(int64_t now_us) const { return !in_flight_ || now_us >= last_us_ + period_us_; }
  // A picture went out: nothing is kept any more; `in_flight` while its
  // completion is still to come.
  void Sent(int64_t now_us, bool in_flight) {
    last_us_ = now_us;
    in_flight_ = in_flight;
    kept_ = false;
  }
  // The picture in flight has reached the window.
  void Completed() { in_flight_ = false; }
  bool in_flight() const { return in_flight_; }
  // A picture is kept for later, or (false) the one kept is no longer needed.
  void Keep(bool keep) { kept_ = keep; }
  bool kept() const { return kept_; }
  // True when the kept picture may go now.
  bool Due(int64_t now_us) const { return kept_ && MaySend(now_us); }
  // A wait of `timeout_ms` (negative: no limit), cut short to end when the
  // kept picture is due at the latest.
  int WaitMs(int64_t now_us, int timeout_ms) const;

 private:
  int64_t period_us_ = 16667;
  int64_t last_us_ = 0;
  bool in_flight_ = false;
  bool kept_ = false;
};

// ---- Conversion ------------------------------------------------------------

// The rectangle `r` of the screen through `px`, each screen pixel a
// `scale` x `scale` block, into `out`: out is where the block of r's top-left
// pixel goes, `pitch` out's row length in pixels. The fastest kernel the
// processor has; the result is that of ConvertRectPlain.
void ConvertRect(const uint8_t* screen, const ScreenRect& r, const uint32_t px[16], int scale,
                 uint32_t* out, int pitch);
// The same in plain C++, for processors without the vector instructions.
void ConvertRectPlain(const uint8_t* screen, const ScreenRect& r, const uint32_t px[16], int scale,
                      uint32_t* out, int pitch);
// The kernel ConvertRect uses here: "ssse3" or "plain".
const char* ConvertKernel();

// The whole screen at scale 1.
inline void ConvertScreen(const uint8_t* screen, const uint32_t px[16], uint32_t* out, int pitch) {
  ConvertRect(screen, {0, 0, kDisplayW, kDisplayH}, px, 1, out, pitch);
}
