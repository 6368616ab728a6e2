#include "platform/fit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

ScreenRect FitSource(FitMode mode) {
  return mode == FitMode::Fill ? kBand : ScreenRect{0, 0, kScreenW, kScreenH};
}

ScreenRect InitialWindow(FitMode mode, int requested_scale, int usable_w, int usable_h) {
  const ScreenRect src = FitSource(mode);
  int s = requested_scale;
  if (s <= 0) {
    // Room for a title bar and borders, which the usable area still includes.
    constexpr int kDecorations = 64;
    s = std::max(1, std::min(usable_w / src.w, (usable_h - kDecorations) / src.h));
  }
  return {0, 0, src.w * s, src.h * s};
}

int FittingScale(FitMode mode, int requested, int usable_w, int usable_h) {
  const ScreenRect src = FitSource(mode);
  return std::max(1, std::min({requested, usable_w / src.w, usable_h / src.h}));
}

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
  // The black band under the picture, as far as the rows left there reach.
  const int below = h - (f.dst.y + f.dst.h);
  if (below > 0) {
    constexpr int kBlackTop = kPanelBottom + 1, kBlackRows = kScreenH - kBlackTop;
    const int k = std::max(1, std::min(below / kBlackRows, w / kScreenW));
    f.band_scale = k;
    f.band_at = {(w - kScreenW * k) / 2, f.dst.y + f.dst.h - kBlackTop * k, kScreenW * k,
                 kScreenH * k};
  }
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

//-----------------------------------------------------------------------------
// The fill fit's pixels
//-----------------------------------------------------------------------------

namespace {

// The taps of `dst_len` output pixels showing `src_len` screen pixels from
// `src_at`, upscaled k times first. Output pixel i's centre lies at
// t = (i + 1/2) k src_len / dst_len - 1/2 in upscaled pixels, between the
// upscaled pixels floor(t) and floor(t) + 1.
std::vector<FillScaler::Tap> TapsOf(int src_at, int src_len, int dst_len, int k) {
  std::vector<FillScaler::Tap> taps(static_cast<size_t>(dst_len));
  const int64_t up = int64_t{k} * src_len, den = 2 * int64_t{dst_len};
  for (int i = 0; i < dst_len; ++i) {
    const int64_t num = (2 * int64_t{i} + 1) * up - dst_len;
    const int64_t i0 = num >= 0 ? num / den : -1;
    const int64_t rem = num >= 0 ? num % den : 0;
    const int64_t a = std::clamp<int64_t>(i0 / k, 0, src_len - 1);
    const int64_t b = std::clamp<int64_t>((i0 + 1) / k, 0, src_len - 1);
    int64_t w = (rem * 256 + den / 2) / den;
    FillScaler::Tap& t = taps[static_cast<size_t>(i)];
    t.a = static_cast<int16_t>(src_at + a);
    t.b = static_cast<int16_t>(src_at + b);
    if (a == b || w == 0) {
      t.b = t.a;
      w = 0;
    } else if (w == 256) {
      t.a = t.b;
      w = 0;
    }
    t.wb = static_cast<uint16_t>(w);
  }
  return taps;
}

// p and q mixed, q weighing w / 256, in each of the four bytes, rounded.
// Two bytes at a time in 16-bit lanes: 255 x 256 + 128 still fits.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t w) {
  constexpr uint32_t kLanes = 0x00FF00FFu, kHalf = 0x00800080u;
  const uint32_t v = 256 - w;
  const uint32_t lo = (((p & kLanes) * v + (q & kLanes) * w + kHalf) >> 8) & kLanes;
  const uint32_t hi = (((p >> 8) & kLanes) * v + ((q >> 8) & kLanes) * w + kHalf) & ~kLanes;
  return lo | hi;
}

// The span [first, last] of taps that read any of screen pixels [lo, hi].
bool SpanOf(const std::vector<FillScaler::Tap>& taps, int lo, int hi, int* first, int* last) {
  const auto f = std::partition_point(taps.begin(), taps.end(),
                                      [&](const FillScaler::Tap& t) { return t.b < lo; });
  const auto l = std::partition_point(taps.begin(), taps.end(),
                                      [&](const FillScaler::Tap& t) { return t.a <= hi; });
  if (f >= l) return false;
  *first = static_cast<int>(f - taps.begin());
  *last = static_cast<int>(l - taps.begin()) - 1;
  return true;
}

}  // namespace

void FillScaler::Setup(const PictureFit& fit) {
  fit_ = fit;
  cols_ = TapsOf(fit.src.x, fit.src.w, fit.dst.w, fit.scale);
  rows_ = TapsOf(fit.src.y, fit.src.h, fit.dst.h, fit.scale);
}

ScreenRect FillScaler::OutputOf(const ScreenRect& r) const {
  int x0, x1, y0, y1;
  if (r.w <= 0 || r.h <= 0 || !SpanOf(cols_, r.x, r.x + r.w - 1, &x0, &x1) ||
      !SpanOf(rows_, r.y, r.y + r.h - 1, &y0, &y1))
    return {fit_.dst.x, fit_.dst.y, 0, 0};
  return {fit_.dst.x + x0, fit_.dst.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

// One screen row mixed across through n taps.
void MixAcross(const uint8_t* src, const FillScaler::Tap* tap, int n, const uint32_t px[16],
               uint32_t* dst) {
  for (int i = 0; i < n; ++i) {
    const FillScaler::Tap& t = tap[i];
    const uint32_t p = px[src[t.a] & 15];
    dst[i] = t.wb == 0 ? p : Mix(p, px[src[t.b] & 15], t.wb);
  }
}

}  // namespace

void FillScaler::Convert(const uint8_t* screen, const uint32_t px[16], const ScreenRect& o,
                         uint32_t* out, int pitch) const {
  if (o.w <= 0 || o.h <= 0) return;
  const Tap* tap = cols_.data() + (o.x - fit_.dst.x);
  const Tap* row_tap = rows_.data() + (o.y - fit_.dst.y);
  // Each screen row is mixed across once into one of two rows kept here;
  // the output rows between two screen rows mix those two.
  const size_t n = static_cast<size_t>(o.w);
  if (upper_.size() < n) {
    upper_.resize(n);
    lower_.resize(n);
  }
  uint32_t* const kept[2] = {upper_.data(), lower_.data()};
  int held[2] = {-1, -1};
  auto row_of = [&](int y) -> const uint32_t* {
    if (held[0] == y) return kept[0];
    if (held[1] == y) return kept[1];
    // The rows come top to bottom: the lower of the two is done with.
    const int k = held[0] < held[1] ? 0 : 1;
    held[k] = y;
    MixAcross(screen + y * kScreenW, tap, o.w, px, kept[k]);
    return kept[k];
  };
  for (int j = 0; j < o.h; ++j) {
    const Tap& ty = row_tap[j];
    uint32_t* row = out + static_cast<long>(j) * pitch;
    const uint32_t* a = row_of(ty.a);
    if (ty.wb == 0) {
      std::memcpy(row, a, n * 4);
      continue;
    }
    const uint32_t* b = row_of(ty.b);
    for (int i = 0; i < o.w; ++i) row[i] = Mix(a[i], b[i], ty.wb);
  }
}
