// The window's mouse and finger reports turned into the input events of
// platform/display.h, free of SDL: the window layer feeds what SDL reports,
// the tests feed the same by hand.
//
// A touch screen names each finger by a 64-bit id for as long as it touches;
// here each gets one of kMaxFingers slots (sources 1..kMaxFingers) from its
// press to its lift. A finger beyond the slots is ignored from press to lift,
// and a lift or move of a finger never seen pressed means nothing.
#pragma once
#include <cstdint>

#include "platform/display.h"
#include "platform/fit.h"

enum class PointerPhase : uint8_t { Down, Move, Up };

// A pointer event at output pixel (ox, oy) of the picture placed by `fit`.
InputEvent PointerInput(PointerPhase phase, uint8_t source, const PictureFit& fit, int ox, int oy);

// One finger report: x and y are fractions of the window's width and height
// (0..1 inside it; a finger may be reported beyond, and a broken report may
// carry anything).
struct FingerReport {
  PointerPhase phase = PointerPhase::Down;
  int64_t id = 0;
  float x = 0, y = 0;
};

class FingerSlots {
 public:
  // The event for `r` on an output of out_w x out_h; false when it means
  // nothing.
  bool Translate(const FingerReport& r, const PictureFit& fit, int out_w, int out_h,
                 InputEvent* out);
  // Every finger forgotten (the window lost the focus or closed).
  void Clear();

 private:
  int Find(int64_t id) const;
  int64_t id_[kMaxFingers] = {};
  bool used_[kMaxFingers] = {};
};

// In full screen the mouse pointer hides once the mouse has been still for a
// few seconds and shows again when it moves; in a window it always shows. A
// touch is no mouse movement: it never shows the pointer. Times in
// microseconds of a monotonic clock.
class PointerHider {
 public:
  static constexpr int64_t kHideAfterUs = 3000000;
  void SetFullscreen(bool on, int64_t now_us) {
    fullscreen_ = on;
    last_us_ = now_us;
  }
  void MouseMoved(int64_t now_us) { last_us_ = now_us; }
  bool Visible(int64_t now_us) const { return !fullscreen_ || now_us < last_us_ + kHideAfterUs; }
  // A wait of `timeout_ms` (negative: no limit), cut short to end when the
  // pointer is due to hide.
  int WaitMs(int64_t now_us, int timeout_ms) const;

 private:
  bool fullscreen_ = false;
  int64_t last_us_ = 0;
};
