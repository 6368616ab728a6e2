// The text the terminal writes in the black band below the panel (the link
// monitor, the cause of a link that never came up), drawn here with the
// core's own fonts, and a window's pixels compared with it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "e2e/xvfb.h"
#include "graphics/panel.h"
#include "graphics/text.h"

namespace e2e {

// A palette index as a window shows it, 0xRRGGBB.
inline uint32_t Rgb(int index) {
  const auto c = [&](int k) {
    return static_cast<uint32_t>((PALETTE[3 * index + k] * 255 + 31) / 63);
  };
  return c(0) << 16 | c(1) << 8 | c(2);
}

// Text as the terminal's fonts draw it at screen (x, y), each part in its
// colour; the width it covers, 12 rows high, in *w.
inline std::vector<uint8_t> Drawn(int x, int y,
                                  const std::vector<std::pair<std::string, int>>& parts, int* w) {
  std::vector<uint8_t> px(640 * 480, 0);
  const Canvas c{px.data(), 640, 480};
  int at = x;
  for (const auto& [text, colour] : parts)
    at = CanvasText(c, at, y, text.c_str(), SMALL, static_cast<uint8_t>(colour));
  *w = at - x;
  return px;
}

// Where screen pixel (x, y) shows in a window: at (ox + x * k, oy + y * k).
struct Placement {
  int ox = 0, oy = 0, k = 1;
};

// Whether `img` shows `want` (screen indices) over screen (x, y, w, 12).
inline bool ShowsIn(const xvfb::Image& img, const std::vector<uint8_t>& want, int x, int y, int w,
                    const Placement& p, std::string* why) {
  for (int yy = y; yy < y + 12; ++yy)
    for (int xx = x; xx < x + w; ++xx)
      for (int j = 0; j < p.k; ++j)
        for (int i = 0; i < p.k; ++i) {
          const int wx = p.ox + xx * p.k + i, wy = p.oy + yy * p.k + j;
          if (wx < 0 || wy < 0 || wx >= img.w || wy >= img.h ||
              img.At(wx, wy) != Rgb(want[yy * 640 + xx])) {
            *why = "screen (" + std::to_string(xx) + "," + std::to_string(yy) + ") differs";
            return false;
          }
        }
  return true;
}

// The same for window `win` with the 640 x 480 screen centred at scale 1.
inline bool Shows(const std::string& display, Window win, const std::vector<uint8_t>& want, int x,
                  int y, int w, std::string* why) {
  xvfb::Image img;
  if (!xvfb::Capture(display, win, &img) || img.w < 640 || img.h < 480) {
    *why = "no window picture";
    return false;
  }
  return ShowsIn(img, want, x, y, w, {(img.w - 640) / 2, (img.h - 480) / 2, 1}, why);
}

}  // namespace e2e
