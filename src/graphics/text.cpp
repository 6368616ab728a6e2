/*
 * Draws and measures strings in fixed-record bitmap fonts. FontAddr picks a font and GlyphOf
 * decodes one character's record; the drawing and measuring routines all go through these two.
 * Char_ writes into VRAM with 16-bit wrapping addresses, while CanvasText clips the same glyphs to
 * a caller's picture. Loops over a string stop at its 0 byte or after kMaxChars, and the pointer
 * must not be null.
 */
#include "graphics/text.h"

#include "graphics/art.h"
#include "graphics/vram.h"

namespace {

constexpr int kMaxChars = 256;

struct Glyph {
  unsigned width, height;
  const uint8_t* rows;  // 24 little-endian words, bit 15 = column 0
};

Glyph GlyphOf(const uint8_t* font, char c) {
  // The cast keeps codes from 128 up positive; a signed char would index before the font.
  const uint8_t* g = font + kGlyphBytes * static_cast<uint8_t>(c);
  Glyph out{static_cast<unsigned>(g[0] | g[1] << 8), static_cast<unsigned>(g[2] | g[3] << 8),
            g + 16};
  // The record holds at most 16 columns and 24 rows.
  if (out.width > 16) out.width = 16;
  if (out.height > 24) out.height = 24;
  return out;
}

}  // namespace

const uint8_t* FontBase = FONTS;

const uint8_t* FontAddr(char font) {
  const int n = (font >= 1 && font <= 3) ? font : 0;
  return FontBase + n * kFontBytes;
}

unsigned Char_(unsigned x, uint8_t y, char c, const uint8_t* font, char color, int background) {
  const Glyph g = GlyphOf(font, c);
  // x is a 16-bit number: the advance wraps with it.
  const unsigned next = (x + g.width) & 0xFFFF;
  // An empty glyph draws nothing but still advances x by its width.
  if (g.width == 0 || g.height == 0) return next;
  // Byte offset of the cell's first row, in 16 bits as the adapter saw it;
  // columns run on from the bit position of x.
  const int16_t sx = static_cast<int16_t>(x);
  // For x 10, y 2 this is 40000 + 160 + 1 = 40161, and bit0 is 2.
  const uint16_t base = static_cast<uint16_t>(kFrameOffset + 80 * y + (sx >> 3));
  const unsigned bit0 = x & 7;
  for (unsigned r = 0; r < g.height; ++r) {
    const unsigned word = g.rows[2 * r] | g.rows[2 * r + 1] << 8;
    const uint16_t row = static_cast<uint16_t>(base + 80 * r);
    for (unsigned k = 0; k < g.width; ++k) {
      const unsigned p = bit0 + k;
      // The byte offset is cut to 16 bits before scaling, so the index stays inside VRAM. With
      // bit0 5 and width 16, p runs 5..20 and touches three bytes.
      const size_t at = static_cast<size_t>(static_cast<uint16_t>(row + p / 8)) * 8u + p % 8;
      if (word & (0x8000u >> k))
        VRAM[at] = static_cast<uint8_t>(color & 0x0F);
      else if (background >= 0)
        VRAM[at] = static_cast<uint8_t>(background & 0x0F);
    }
  }
  return next;
}

unsigned Char(unsigned x, uint8_t y, char c, char font, char color) {
  return Char_(x, y, c, FontAddr(font), color, -1);
}

unsigned Text(unsigned x, uint8_t y, const char* str, char font, char color) {
  const uint8_t* f = FontAddr(font);
  for (int i = 0; i < kMaxChars && str[i]; ++i) x = Char_(x, y, str[i], f, color, -1);
  return x;
}

unsigned GetTextWidth(const char* str, char font) {
  const uint8_t* f = FontAddr(font);
  unsigned w = 0;
  for (int i = 0; i < kMaxChars && str[i]; ++i) w += GlyphOf(f, str[i]).width;
  // Distance from the first column to the last: two glyphs of width 8 give 15. An empty string
  // gives 0 rather than wrapping below zero.
  return w ? w - 1 : 0;
}

unsigned GetTextHeight(const char* str, char font) {
  const uint8_t* f = FontAddr(font);
  unsigned h = 0;
  for (int i = 0; i < kMaxChars && str[i]; ++i) {
    const unsigned gh = GlyphOf(f, str[i]).height;
    if (gh > h) h = gh;
  }
  return h;
}

uint8_t GetCharWidth(char c, char font) {
  return static_cast<uint8_t>(GlyphOf(FontAddr(font), c).width);
}

uint8_t GetCharHeight(char c, char font) {
  return static_cast<uint8_t>(GlyphOf(FontAddr(font), c).height);
}

// Here x is signed and never wraps: a glyph partly left of the picture shows its remaining
// columns, and clipped glyphs still advance x.
int CanvasText(const Canvas& c, int x, int y, const char* str, char font, uint8_t color) {
  const uint8_t* f = FontAddr(font);
  for (int i = 0; i < kMaxChars && str[i]; ++i) {
    const Glyph g = GlyphOf(f, str[i]);
    for (unsigned r = 0; r < g.height; ++r) {
      const int py = y + static_cast<int>(r);
      if (py < 0 || py >= c.h) continue;
      const unsigned word = g.rows[2 * r] | g.rows[2 * r + 1] << 8;
      for (unsigned k = 0; k < g.width; ++k) {
        const int px = x + static_cast<int>(k);
        if ((word & (0x8000u >> k)) && px >= 0 && px < c.w)
          c.px[static_cast<size_t>(py) * static_cast<size_t>(c.w) + static_cast<size_t>(px)] =
              static_cast<uint8_t>(color & 0x0F);
      }
    }
    x += static_cast<int>(g.width);
  }
  return x;
}
