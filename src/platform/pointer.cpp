#include "platform/pointer.h"

#include <algorithm>
#include <cmath>

namespace {

InputKind KindOf(PointerPhase phase) {
  switch (phase) {
    case PointerPhase::Down: return InputKind::PointerDown;
    case PointerPhase::Move: return InputKind::PointerMove;
    case PointerPhase::Up: return InputKind::PointerUp;
  }
  return InputKind::PointerUp;
}

// A fraction of the window as an output pixel; a value that is no number or
// lies far off becomes a point far off the picture.
int ToPixel(float fraction, int size) {
  if (!std::isfinite(fraction) || fraction < -16.0f || fraction > 16.0f) return -(1 << 20);
  return static_cast<int>(std::floor(fraction * static_cast<float>(size)));
}

}  // namespace

InputEvent PointerInput(PointerPhase phase, uint8_t source, const PictureFit& fit, int ox, int oy) {
  InputEvent e;
  e.kind = KindOf(phase);
  e.source = source;
  const ScreenPoint p = OutputToScreen(fit, ox, oy);
  e.x = p.x;
  e.y = p.y;
  if (p.on_picture) e.target = PanelTargetAt(p.x, p.y);
  return e;
}

int FingerSlots::Find(int64_t id) const {
  for (int i = 0; i < kMaxFingers; ++i)
    if (used_[i] && id_[i] == id) return i;
  return -1;
}

bool FingerSlots::Translate(const FingerReport& r, const PictureFit& fit, int out_w, int out_h,
                            InputEvent* out) {
  int slot = Find(r.id);
  if (r.phase == PointerPhase::Down && slot < 0) {
    for (int i = 0; i < kMaxFingers && slot < 0; ++i)
      if (!used_[i]) slot = i;
    if (slot < 0) return false;
    used_[slot] = true;
    id_[slot] = r.id;
  }
  if (slot < 0) return false;
  if (r.phase == PointerPhase::Up) used_[slot] = false;
  *out = PointerInput(r.phase, static_cast<uint8_t>(1 + slot), fit, ToPixel(r.x, out_w),
                      ToPixel(r.y, out_h));
  return true;
}

void FingerSlots::Clear() {
  for (bool& u : used_) u = false;
}

int PointerHider::WaitMs(int64_t now_us, int timeout_ms) const {
  if (!Visible(now_us)) return timeout_ms;
  if (!fullscreen_) return timeout_ms;
  // Rounded up: a wait that ends early would find the pointer not yet due.
  const int due_ms = static_cast<int>((last_us_ + kHideAfterUs - now_us + 999) / 1000);
  return timeout_ms < 0 ? due_ms : std::min(timeout_ms, due_ms);
}
