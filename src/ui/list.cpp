#include "ui/list.h"

#include "graphics/draw.h"
#include "graphics/text.h"
#include "ui/widgets.h"

uint8_t PPos, PgmListCPos, B1Pos, B2Pos, D1Pos, B10APos, B10BPos, B5Pos;

namespace {

unsigned X(unsigned v) { return static_cast<uint16_t>(v); }
uint8_t Y(unsigned v) { return static_cast<uint8_t>(v); }

constexpr unsigned kRowH = 13;

}  // namespace

void List(unsigned x, uint8_t y, unsigned w, uint8_t h, const char* const* ltxt,
          const char* const* rtxt, uint8_t n, uint8_t sel, uint8_t* pos, uint8_t hlt) {
  if (h == 0) h = 1;  // a box shows at least one row; keeps the thumb's division defined
  if (n < h) h = n;
  const uint8_t ph = Y(kRowH * h + 3);
  SunkenField(x, y, w, ph);

  const char bar = hlt ? ColAccent : ColKey;
  const char lit = hlt ? ColAlert : ColField;
  // Box row i shows list row k; a value beside a label ends at right.
  auto row = [&](unsigned i, uint8_t k, unsigned right) {
    const uint8_t ty = Y(y + 2 + kRowH * i);
    const char color = k == sel ? lit : static_cast<char>(ColInk);
    const char* label = ltxt ? ltxt[k] : nullptr;
    const char* value = rtxt ? rtxt[k] : nullptr;
    if (label) Text(X(x + 5), ty, label, SMALL, color);
    if (value && label) RText(right, ty, value, SMALL, color);
    if (value && !label) Text(X(x + 5), ty, value, SMALL, color);
  };

  if (n <= h) {
    if (sel < n)
      FillWin(X(x + 2), Y(y + kRowH * sel + 2), X(x + w - 2), Y(y + kRowH * sel + 14), bar);
    for (uint8_t k = 0; k < n; ++k) row(k, k, X(x + w - 4));
    return;
  }

  // Scroll track: five dotted columns in a checkerboard.
  for (unsigned i = 0; i < 5; ++i)
    DotVLine(X(x + w - 6 + i), Y(y + 2), Y(y + ph - 2), ColFace, static_cast<uint8_t>(i & 1));

  // Scroll only as far as needed to bring the highlighted row into view. A
  // first row past the last full box (a variable another list left behind)
  // is pulled back, so no row past the tables is ever read.
  uint8_t scratch = 0;
  uint8_t& first = pos ? *pos : scratch;
  if (first > n - h) first = static_cast<uint8_t>(n - h);
  if (first > sel)
    first = sel;
  else if (first + h <= sel && sel < n)
    first = static_cast<uint8_t>(sel - h + 1);

  if (sel < n) {
    const unsigned r = sel - first;
    FillWin(X(x + 2), Y(y + kRowH * r + 2), X(x + w - 7), Y(y + kRowH * r + 14), bar);
  }
  for (unsigned i = 0; i < h; ++i) row(i, static_cast<uint8_t>(first + i), X(x + w - 9));

  // The thumb follows the highlighted row; none without one.
  if (sel < n) {
    const unsigned track = kRowH * h;
    unsigned th = track / n;
    if (th < 3) th = 3;
    const unsigned ty = (track - th - 1) * sel / (n - 1u);
    FZone1(X(x + w - 6), Y(y + ty + 2), X(x + w - 2), Y(y + ty + th + 2), ColFace);
  }
}
