#include "screens/axes.h"

#include <algorithm>

#include "link/records.h"
#include "ui/format.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

namespace {

constexpr uint8_t kUpper = 0x80;  // the read-outs' character set

// Graph pixel of a reversal point: the table stands at pixel 116 and one
// travel length spans 233 pixels. Wide arithmetic, because a point and the
// table can lie a full 24-bit range apart; a result outside the 16-bit range
// is clamped, which keeps it off the graph instead of wrapping back onto it.
int16_t BarPixel(int32_t point, int32_t pos, int32_t len) {
  const int64_t p = static_cast<int64_t>(point - pos) * 233 / len + 116;
  return static_cast<int16_t>(std::clamp<int64_t>(p, INT16_MIN, INT16_MAX));
}

void DwellField(unsigned x, const uint8_t* seconds) {
  b2s(s, seconds, kUpper);
  strcat_(s, "sec");
  WinS(x, 180, "", s);
}

}  // namespace

const char AVX[12][3] = {
    "\xC1\xBE", "\xC1\xAA", "\xC1\xBD", "\xC1\xAA",  // A: difference to XABS
    "\xD6\xBE", "\xD6\xAA", "\xD6\xBD", "\xD6\xAA",  // V: difference to VABS
    "\xD8\xBE", "\xD8\xAA", "\xD8\xBD", "\xD8\xAA",  // X: X position
};

int32_t X;

void DispXAZ(uint8_t mode) {
  const unsigned state = DATA3.HYDR & kHydrMarks;
  if (!(DATA3.HYDR & kHydrHoldX)) X = ldt(DATA3.XOSA);

  if (mode & kXazVar) {
    f2s(s, DATA3.VAR, kUpper, 3);
    WinL(8, 62, "", s);
  } else {
    l2s(s, X, kUpper, 3);
    WinL(8, 62, AVX[8 + state], s);
  }
  if (mode & kXazOverride) {
    b2s(s, &DATA3.OVRD, kUpper);
    strcat_(s, "\xA5");
    WinS(8, 100, "Override", s);
  }
  if (mode & kXazOffset) {
    t2s(s, DATA1.OFFS, kUpper);
    strcat_(s, "\xA6");
    WinS(88, 100, "Offset", s);
  }
  const bool vabs = DATA3.TLAC & kTlacVabs;
  l2s(s, ldt(DATA3.XOSX) - ldt(vabs ? DATA3.VABS : DATA3.XABS), kUpper, 3);
  WinL(8, 122, AVX[(vabs ? 4 : 0) + state], s);
  f2s(s, DATA3.ZOSA, kUpper, 3);
  WinL(8, 152, "\xDA\xBD", s);
}

void DispTlacT() {
  if (DATA6.ZPUVR == 1 && (DATA3.UVRATE & (kUvrLeftDwell | kUvrRightDwell))) {
    Btns[4] = "SET";
    Btns[5] = "T";
  }
}

void DispZBarGraph(uint8_t mode) {
  const uint8_t uv = DATA3.UVRATE;
  const int32_t len = ldt(DATA3.LKON) - ldt(DATA3.PKON);
  if (len != 0) {
    const int32_t pos = ldt(DATA3.ZOSX);
    const bool dressing = mode & kBarDressing;
    const int32_t l = ldt(dressing ? DATA3.LUOROV : DATA3.LUSTUL);
    const int32_t r = ldt(dressing ? DATA3.PUOROV : DATA3.PUSTUL);
    uint8_t sts = mode & kBarBlink;
    if (uv & kUvrShort) sts += 0x44;
    if (uv & (kUvrRightDwell | kUvrRightBlink)) sts += 0x01;
    if (uv & kUvrRightBlink) sts += 0x02;
    if (uv & (kUvrLeftDwell | kUvrLeftBlink)) sts += 0x10;
    if (uv & kUvrLeftBlink) sts += 0x20;
    ZBarGraph(116, BarPixel(r, pos, len), BarPixel(l, pos, len), sts);
  }
  if (DATA6.ZPUVR != 1) return;
  const bool zero_ok = (DATA3.TLAC & kTlacSet) && (mode & kBarZeroDwell);
  if ((uv & kUvrLeftDwell) && (DATA3.TIMEUVL != 0 || zero_ok)) DwellField(210, &DATA3.TIMEUVL);
  if ((uv & kUvrRightDwell) && (DATA3.TIMEUVP != 0 || zero_ok)) DwellField(8, &DATA3.TIMEUVP);
}
