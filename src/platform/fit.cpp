#include "platform/fit.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr ScreenRect kBand{0, kPanelTop, kScreenW, kPanelBottom - kPanelTop + 1};

// Floor of a / b for b > 0, also for negative a.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The source pixel along one axis whose image covers the centre of output
// pixel o: src_len pixels shown across dst_len output pixels from dst_at.
int64_t SourceOf(int o, int dst_at, int dst_len, int src_len) {
  // Far-off points only need to stay far off: keep the products in range.
  const int64_t d = std::clamp<int64_t>(int64_t{o} - dst_at, -(int64_t{1} << 24), int64_t{1} << 24);
  return FloorDiv((2 * d + 1) * src_len, 2 * int64_t{dst_len});
}

int16_t Clamp16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

PictureFit FitPicture(FitMode mode, int out_w, int out_h) {
  PictureFit f;
  f.mode = mode;
  if (mode == FitMode::Whole) {
    const int s = std::max(1, std::min(out_w / kScreenW, out_h / kScreenH));
    f.scale = s;
    f.dst = {(out_w - kScreenW * s) / 2, (out_h - kScreenH * s) / 2, kScreenW * s, kScreenH * s};
    return f;
  }
  f.src = kBand;
  const int w = std::max(out_w, 1), h = std::max(out_h, 1);
  // The band's shape kept: as wide as the output unless that makes it too
  // high.
  int dw = w, dh = static_cast<int>(int64_t{w} * kBand.h / kBand.w);
  if (dh > h) {
    dh = h;
    dw = static_cast<int>(int64_t{h} * kBand.w / kBand.h);
  }
  dw = std::max(dw, 1);
  dh = std::max(dh, 1);
  f.dst = {(w - dw) / 2, (h - dh) / 2, dw, dh};
  f.scale = std::max({1, (dw + kBand.w - 1) / kBand.w, (dh + kBand.h - 1) / kBand.h});
  return f;
}

ScreenPoint OutputToScreen(const PictureFit& fit, int ox, int oy) {
  const int64_t sx = fit.src.x + SourceOf(ox, fit.dst.x, fit.dst.w, fit.src.w);
  const int64_t sy = fit.src.y + SourceOf(oy, fit.dst.y, fit.dst.h, fit.src.h);
  ScreenPoint p;
  p.x = Clamp16(sx);
  p.y = Clamp16(sy);
  p.on_picture = sx >= fit.src.x && sx < fit.src.x + fit.src.w && sy >= fit.src.y &&
                 sy < fit.src.y + fit.src.h;
  return p;
}

PanelTarget HitTest(const PictureFit& fit, int ox, int oy) {
  const ScreenPoint p = OutputToScreen(fit, ox, oy);
  return p.on_picture ? PanelTargetAt(p.x, p.y) : PanelTarget{};
}
