// The CPU side of showing the screen: palette, change detector, conversion
// and the fit geometry. No SDL here, so the benchmark and the tests use it
// directly.
#include "platform/present.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define R94_X86 1
#endif

#include "platform/fit.h"

// The pair table and the byte planes below both count on it: the low half of a 64-bit store must
// land first in memory, as the left pixel.
static_assert(std::endian::native == std::endian::little, "pixels are stored little-endian");

//-----------------------------------------------------------------------------
// Geometry
//-----------------------------------------------------------------------------

ScreenRect FitScreen(int out_w, int out_h) { return FitPicture(FitMode::Whole, out_w, out_h).dst; }

// With fit.w at one and a half times kDisplayW, column 1 (r.x = 1, r.w = 1) runs from 1.5 to 3 and
// becomes output columns 1 and 2 past fit.x. Column 0 becomes 0 and 1, so neighbours may overlap
// but leave no gap.
ScreenRect ScreenToOutput(const ScreenRect& fit, const ScreenRect& r) {
  // Edges rounded outwards, so a fit that is no whole multiple still covers
  // every output pixel the rectangle touches.
  const int x0 = fit.x + r.x * fit.w / kDisplayW;
  const int y0 = fit.y + r.y * fit.h / kDisplayH;
  const int x1 = fit.x + ((r.x + r.w) * fit.w + kDisplayW - 1) / kDisplayW;
  const int y1 = fit.y + ((r.y + r.h) * fit.h + kDisplayH - 1) / kDisplayH;
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// Rounds towards minus infinity where plain division rounds towards zero: -7 by 2 gives -4, not
// -3. b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// The way back from output to screen pixels, rounded inwards: a column or row that the output's
// edge cuts through is left out. At twice the size with fit.x = -3, the left bound is
// -FloorDiv(-3, 2) = 2, since column 1 begins at output pixel -1. fit.w and fit.h must not be
// zero.
ScreenRect VisiblePart(const ScreenRect& fit, int out_w, int out_h, const ScreenRect& r) {
  const int x0 = std::max(r.x, -FloorDiv(fit.x * kDisplayW, fit.w));
  const int y0 = std::max(r.y, -FloorDiv(fit.y * kDisplayH, fit.h));
  const int x1 = std::min(r.x + r.w, FloorDiv((out_w - fit.x) * kDisplayW, fit.w));
  const int y1 = std::min(r.y + r.h, FloorDiv((out_h - fit.y) * kDisplayH, fit.h));
  // A rectangle wholly outside gets a size of 0, never a negative one; its corner then means
  // nothing.
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

int InitialScale(int requested, int usable_w, int usable_h) {
  return InitialWindow(FitMode::Whole, requested, usable_w, usable_h).w / kDisplayW;
}

//-----------------------------------------------------------------------------
// Colours
//-----------------------------------------------------------------------------

void PaletteToPixels(const uint8_t palette[48], const PixelLayout& layout, uint32_t px[16]) {
  const uint8_t shift[3] = {layout.red_shift, layout.green_shift, layout.blue_shift};
  for (int c = 0; c < 16; ++c) {
    // The colours are only ORed in, so the fixed bits must not overlap the three colour bytes.
    uint32_t v = layout.fixed;
    for (int k = 0; k < 3; ++k) {
      const uint32_t six = palette[3 * c + k] & 63u;
      // Scales 0..63 to 0..255, rounded to the nearest: 63 gives 255, and 32 gives 8191 / 63 =
      // 130.
      v |= ((six * 255u + 31u) / 63u) << shift[k];
    }
    px[c] = v;
  }
}

void PaletteToRgb(const uint8_t palette[48], uint32_t rgb[16]) {
  PaletteToPixels(palette, PixelLayout{}, rgb);
}

//-----------------------------------------------------------------------------
// What changed
//-----------------------------------------------------------------------------

namespace {

// memcpy, because the right-hand scan and the rows themselves need not be aligned to 8 bytes.
uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The changed columns [x0, x1) of one row; false when the rows are equal.
bool RowChange(const uint8_t* a, const uint8_t* b, int* x0, int* x1) {
  // This test also bounds the scans below: they have no end check and stop only because some byte
  // differs.
  if (std::memcmp(a, b, kDisplayW) == 0) return false;
  static_assert(kDisplayW % 8 == 0);
  int l = 0;
  while (Load8(a + l) == Load8(b + l)) l += 8;
  while (a[l] == b[l]) ++l;
  // Narrowed from the right in the same way. If only column 10 differs, l goes 0, 8, 10 and r
  // comes down to 16, then 11, giving [10, 11).
  int r = kDisplayW;
  while (Load8(a + r - 8) == Load8(b + r - 8)) r -= 8;
  while (a[r - 1] == b[r - 1]) --r;
  *x0 = l;
  *x1 = r;
  return true;
}

}  // namespace

// Gathers consecutive changed rows into bands, each as wide as the widest change in it needs, and
// brings `shown` up to date on the way. A second call with the same screen therefore returns 0, so
// the caller must draw what it was given. The rectangles come from top to bottom and share no row.
int FindChanges(const uint8_t* screen, uint8_t* shown, ScreenRect out[kMaxChanges]) {
  struct Band {
    int y0, y1, x0, x1;  // half-open
  };
  // One slot more than may be returned, for the new band that is there until two are merged.
  Band band[kMaxChanges + 1];
  int n = 0;
  bool open = false;  // the last band reaches the row above
  for (int y = 0; y < kDisplayH; ++y) {
    const uint8_t* now = screen + y * kDisplayW;
    uint8_t* was = shown + y * kDisplayW;
    int x0, x1;
    if (!RowChange(now, was, &x0, &x1)) {
      open = false;
      continue;
    }
    // The columns outside [x0, x1) are equal already, so this makes the whole row match.
    std::memcpy(was + x0, now + x0, static_cast<size_t>(x1 - x0));
    if (open) {
      Band& b = band[n - 1];
      b.y1 = y + 1;
      b.x0 = std::min(b.x0, x0);
      b.x1 = std::max(b.x1, x1);
      continue;
    }
    band[n++] = {y, y + 1, x0, x1};
    open = true;
    if (n <= kMaxChanges) continue;
    // One band too many: the two nearest each other become one.
    int best = 0;
    // Nearness is the count of unchanged rows between neighbours. Bands at rows [0, 2), [10, 12)
    // and [13, 15) have gaps of 8 and 1, so the last two become [10, 15). On a tie the upper pair
    // is merged.
    for (int i = 1; i + 1 < n; ++i)
      if (band[i + 1].y0 - band[i].y1 < band[best + 1].y0 - band[best].y1) best = i;
    Band& a = band[best];
    const Band& b = band[best + 1];
    a = {a.y0, b.y1, std::min(a.x0, b.x0), std::max(a.x1, b.x1)};
    // Closes the hole left by the merge. The last band still ends at row y, even when it was one
    // of the pair, so `open` stays true for the next row.
    std::copy(band + best + 2, band + n, band + best + 1);
    --n;
  }
  for (int i = 0; i < n; ++i)
    out[i] = {band[i].x0, band[i].y0, band[i].x1 - band[i].x0, band[i].y1 - band[i].y0};
  return n;
}

//-----------------------------------------------------------------------------
// Pacing
//-----------------------------------------------------------------------------

int PresentPacer::WaitMs(int64_t now_us, int timeout_ms) const {
  if (!kept_) return timeout_ms;
  // Nothing is in flight to wait for, so the caller should not sleep at all.
  if (!in_flight_) return 0;
  // Rounded up: a wait that ends early would find the picture not yet due.
  const int64_t left_us = std::max<int64_t>(0, last_us_ + period_us_ - now_us);
  // 1 microsecond left gives 1 ms and 1001 give 2. The clamp to 0 matters for an overdue picture,
  // since a negative wait would mean no limit.
  const int due_ms = static_cast<int>((left_us + 999) / 1000);
  return timeout_ms < 0 ? due_ms : std::min(timeout_ms, due_ms);
}

//-----------------------------------------------------------------------------
// Conversion
//-----------------------------------------------------------------------------

namespace {

// A block's first row is converted; its other rows are copies of it.
void RepeatRow(uint32_t* row, int pixels, int scale, int pitch) {
  // The pitch counts pixels, not bytes. At scale 1 there is nothing to copy.
  for (int k = 1; k < scale; ++k)
    std::memcpy(row + static_cast<long>(k) * pitch, row, static_cast<size_t>(pixels) * 4);
}

// The mask keeps any screen byte inside the 16 colours. n may be 0, as it is when a row leaves no
// remainder.
void ExpandPixels(const uint8_t* src, int n, const uint32_t px[16], int scale, uint32_t* dst) {
  for (int i = 0; i < n; ++i) std::fill_n(dst + i * scale, scale, px[src[i] & 15]);
}

#ifdef R94_X86
// Sixteen indices a step: each byte of the 16 colours is one table for
// pshufb, and the four looked-up byte planes interleave into pixels.
__attribute__((target("ssse3"))) void ConvertRectSsse3(const uint8_t* screen, const ScreenRect& r,
                                                       const uint32_t px[16], int scale,
                                                       uint32_t* out, int pitch) {
  alignas(16) uint8_t plane[4][16];
  // Plane k holds byte k of every colour: a px[2] of 0x00112233 puts 0x33 in plane[0][2] and 0x22
  // in plane[1][2].
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 4; ++k) plane[k][c] = static_cast<uint8_t>(px[c] >> (8 * k));
  const __m128i t0 = _mm_load_si128(reinterpret_cast<const __m128i*>(plane[0]));
  const __m128i t1 = _mm_load_si128(reinterpret_cast<const __m128i*>(plane[1]));
  const __m128i t2 = _mm_load_si128(reinterpret_cast<const __m128i*>(plane[2]));
  const __m128i t3 = _mm_load_si128(reinterpret_cast<const __m128i*>(plane[3]));
  const __m128i low4 = _mm_set1_epi8(0x0F);
  for (int j = 0; j < r.h; ++j) {
    const uint8_t* src = screen + (r.y + j) * kDisplayW + r.x;
    uint32_t* row = out + static_cast<long>(j) * scale * pitch;
    int i = 0;
    for (; i + 16 <= r.w; i += 16) {
      // pshufb writes 0 for an index byte with its top bit set; masking first gives the same
      // colour as the plain code.
      const __m128i v =
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), low4);
      const __m128i b0 = _mm_shuffle_epi8(t0, v), b1 = _mm_shuffle_epi8(t1, v);
      const __m128i b2 = _mm_shuffle_epi8(t2, v), b3 = _mm_shuffle_epi8(t3, v);
      // Bytes 0 and 1 of each pixel are paired here, bytes 2 and 3 below; joining the pairs as
      // 16-bit units makes whole pixels, p[0] holding pixels 0 to 3 and p[3] pixels 12 to 15.
      const __m128i lo01 = _mm_unpacklo_epi8(b0, b1), hi01 = _mm_unpackhi_epi8(b0, b1);
      const __m128i lo23 = _mm_unpacklo_epi8(b2, b3), hi23 = _mm_unpackhi_epi8(b2, b3);
      const __m128i p[4] = {_mm_unpacklo_epi16(lo01, lo23), _mm_unpackhi_epi16(lo01, lo23),
                            _mm_unpacklo_epi16(hi01, hi23), _mm_unpackhi_epi16(hi01, hi23)};
      auto* d = reinterpret_cast<__m128i*>(row + i * scale);
      switch (scale) {
        case 1:
          for (int k = 0; k < 4; ++k) _mm_storeu_si128(d + k, p[k]);
          break;
        case 2:
          for (int k = 0; k < 4; ++k) {
            // Four pixels ABCD become AABB and CCDD.
            _mm_storeu_si128(d + 2 * k, _mm_unpacklo_epi32(p[k], p[k]));
            _mm_storeu_si128(d + 2 * k + 1, _mm_unpackhi_epi32(p[k], p[k]));
          }
          break;
        case 3:
          for (int k = 0; k < 4; ++k) {
            // Four pixels ABCD become AAAB, BBCC and CDDD; _MM_SHUFFLE names the highest lane
            // first.
            _mm_storeu_si128(d + 3 * k, _mm_shuffle_epi32(p[k], _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_si128(d + 3 * k + 1, _mm_shuffle_epi32(p[k], _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_si128(d + 3 * k + 2, _mm_shuffle_epi32(p[k], _MM_SHUFFLE(3, 3, 3, 2)));
          }
          break;
        default: ExpandPixels(src + i, 16, px, scale, row + i * scale); break;
      }
    }
    // The last r.w % 16 pixels go one by one, so nothing is read or written past the rectangle's
    // right edge: a width of 40 takes two steps and leaves 8.
    ExpandPixels(src + i, r.w - i, px, scale, row + i * scale);
    RepeatRow(row, r.w * scale, scale, pitch);
  }
}

using Kernel = void (*)(const uint8_t*, const ScreenRect&, const uint32_t*, int, uint32_t*, int);

// The SSSE3 code would be an illegal instruction on a processor without it, so it is reached only
// through this choice, made once at the first call.
Kernel Best() {
  static const Kernel k = __builtin_cpu_supports("ssse3") ? ConvertRectSsse3 : ConvertRectPlain;
  return k;
}
#endif

}  // namespace

// `out` is where the rectangle's own top-left pixel goes: r.x and r.y move only the source. Needs
// no processor extension, and is the fallback of Best().
void ConvertRectPlain(const uint8_t* screen, const ScreenRect& r, const uint32_t px[16], int scale,
                      uint32_t* out, int pitch) {
  // At scale 1 two pixels a lookup: the table holds every pair of colours,
  // the left pixel in the low half (the first in memory).
  uint64_t pair[256];
  // Other scales never read the table, so it is left unfilled for them.
  if (scale == 1)
    for (int i = 0; i < 256; ++i) pair[i] = px[i & 15] | uint64_t{px[i >> 4]} << 32;
  for (int j = 0; j < r.h; ++j) {
    const uint8_t* src = screen + (r.y + j) * kDisplayW + r.x;
    uint32_t* row = out + static_cast<long>(j) * scale * pitch;
    if (scale != 1) {
      ExpandPixels(src, r.w, px, scale, row);
      RepeatRow(row, r.w * scale, scale, pitch);
      continue;
    }
    int i = 0;
    for (; i + 2 <= r.w; i += 2) {
      // Indices 3 and 5 look up 3 | 5 << 4 = 83, whose entry has px[3] in the low half and px[5]
      // in the high.
      const uint64_t two = pair[(src[i] & 15) | (src[i + 1] & 15) << 4];
      std::memcpy(row + i, &two, 8);
    }
    // An odd width leaves one pixel without a partner.
    if (i < r.w) row[i] = px[src[i] & 15];
  }
}

void ConvertRect(const uint8_t* screen, const ScreenRect& r, const uint32_t px[16], int scale,
                 uint32_t* out, int pitch) {
#ifdef R94_X86
  Best()(screen, r, px, scale, out, pitch);
#else
  ConvertRectPlain(screen, r, px, scale, out, pitch);
#endif
}

// Asks the same choice that ConvertRect uses, so the name is that of the code which really runs.
const char* ConvertKernel() {
#ifdef R94_X86
  return Best() == ConvertRectPlain ? "plain" : "ssse3";
#else
  return "plain";
#endif
}
