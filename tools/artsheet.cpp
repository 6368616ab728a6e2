// artsheet: draws the compiled art (src/graphics/art.h) into review sheets,
// PNG files with every glyph and image at 1:1 and enlarged, in the program's
// palette, plus the pictures the screens compose from them.
//
//   artsheet DIR     writes DIR/font-*.png, DIR/specimen.png, DIR/panel.png
//
// It decodes the binary records itself, so the sheets show what the program
// gets, not what the sources meant.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/art.h"

namespace {

// The program's 16 colours (6-bit DAC values), then two colours of the sheet
// itself: the tint of a glyph's cell and the sheet background.
constexpr uint8_t kPalette[16][3] = {{0, 0, 0},   {32, 32, 32}, {0, 0, 40},   {0, 29, 63},
                                     {0, 40, 0},  {0, 63, 0},   {0, 40, 40},  {0, 63, 63},
                                     {40, 0, 0},  {63, 0, 0},   {40, 0, 40},  {63, 0, 63},
                                     {40, 40, 0}, {63, 63, 0},  {48, 48, 48}, {63, 63, 63}};
// These go on from the 16 program colours as palette indices, so kExtra must keep the same order:
// entry 0 is kCellTint, 1 is kSheet and 2 is kEmpty. Its values are already 8-bit, unlike the
// 6-bit ones in kPalette.
constexpr uint8_t kCellTint = 16, kSheet = 17, kEmpty = 18;
constexpr uint8_t kExtra[3][3] = {{200, 214, 255}, {236, 236, 236}, {250, 225, 225}};

enum Colour : uint8_t {
  kBlack = 0,
  kDarkGrey = 1,
  kDarkBlue = 2,
  kBlue = 3,
  kGreen = 5,
  kDarkCyan = 6,
  kCyan = 7,
  kMagenta = 11,
  kYellow = 13,
  kLightGrey = 14,
  kWhite = 15
};

// One byte per pixel, holding a palette index, with the rows back to back and no padding. WritePng
// depends on this layout, as it passes each row to libpng in place.
struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int w_, int h_, uint8_t bg) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, bg) {}
  // Pixels off the canvas are dropped, and all drawing below ends here, so a shape may run over an
  // edge.
  void Set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = c;
  }
  // Does no clipping, unlike Set: x and y must lie inside the canvas. For Blit this means the
  // whole source rectangle must be inside src, while the destination may stick out.
  uint8_t Get(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  void Fill(int x0, int y0, int x1, int y1, uint8_t c) {  // inclusive
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }
  // Copies a region of another canvas, each pixel as a block of s x s.
  void Blit(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy, int s) {
    // k counts through the s * s block of one source pixel: k % s is the column and k / s the row.
    // With s = 2, k = 3 is the lower right pixel of the block.
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x)
        for (int k = 0; k < s * s; ++k)
          Set(dx + x * s + k % s, dy + y * s + k / s, src.Get(sx + x, sy + y));
  }
};

// Returns false if the file can't be opened, if libpng reports an error or if the last buffered
// bytes can't be written on closing.
bool WritePng(const std::string& path, const Canvas& c) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, where setjmp then returns non-zero. So this must
  // come before the calls that write, and the branch frees the structures and closes the file
  // itself.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, c.w, c.h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color pal[19];
  // Widens 6-bit values to 8 bits, rounding down: 63 becomes 255, 40 becomes 161 and 32 becomes
  // 129.
  for (int i = 0; i < 16; ++i)
    pal[i] = {static_cast<png_byte>(kPalette[i][0] * 255 / 63),
              static_cast<png_byte>(kPalette[i][1] * 255 / 63),
              static_cast<png_byte>(kPalette[i][2] * 255 / 63)};
  for (int i = 0; i < 3; ++i) pal[16 + i] = {kExtra[i][0], kExtra[i][1], kExtra[i][2]};
  png_set_PLTE(png, info, pal, 19);
  // The PNG filters predict a byte from its neighbours, which seldom helps when the bytes are
  // palette indices.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < c.h; ++y)
    png_write_row(png, const_cast<png_bytep>(c.px.data() + static_cast<size_t>(y) * c.w));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// ---- glyphs ----

struct Glyph {
  // Bit 15 of a row is its leftmost pixel, so a glyph can be at most 16 wide and 24 high.
  int w, h;
  uint16_t row[24];
};

// A record starts with width and height as little-endian 16-bit words; the 24 row words begin at
// byte 16 and end at byte 63. Bytes 4 to 15 are not used here. The font must be one that FONTS
// holds, as the offset is not checked.
Glyph GlyphOf(int font, uint8_t code) {
  const uint8_t* r = FONTS + font * kFontBytes + code * kGlyphBytes;
  Glyph g{r[0] | r[1] << 8, r[2] | r[3] << 8, {}};
  for (int i = 0; i < 24; ++i) g.row[i] = static_cast<uint16_t>(r[16 + 2 * i] | r[17 + 2 * i] << 8);
  return g;
}

// Draws like the program's Char: ink pixels only, returns the next x.
int Char(Canvas& c, int x, int y, uint8_t code, int font, uint8_t colour, int s = 1) {
  // The background stays as it was, so glyphs can be laid over each other in several colours,
  // which HandWheel and HelpSymbol rely on. A glyph of zero width draws nothing and returns x
  // unchanged. With s above 1 each ink bit becomes an s x s block.
  const Glyph g = GlyphOf(font, code);
  for (int r = 0; r < g.h; ++r)
    for (int k = 0; k < g.w; ++k)
      if (g.row[r] & (0x8000 >> k))
        c.Fill(x + k * s, y + r * s, x + k * s + s - 1, y + r * s + s - 1, colour);
  return x + g.w * s;
}

// Takes font codes, one byte per glyph, not UTF-8: text with accents has to go through Kam first.
int Text(Canvas& c, int x, int y, const std::string& kam, int font, uint8_t colour, int s = 1) {
  for (unsigned char ch : kam) x = Char(c, x, y, ch, font, colour, s);
  return x;
}

// Leaves out the last column of the last glyph, so two glyphs of width 6 measure 11. Text that is
// empty or has only zero-width glyphs gives 0, not -1. The result holds for scale 1.
int TextWidth(const std::string& kam, int font) {
  int w = 0;
  for (unsigned char ch : kam) w += GlyphOf(font, ch).w;
  return w ? w - 1 : 0;
}

// UTF-8 to the Kamenický bytes the fonts are indexed by.
std::string Kam(const std::string& utf8) {
  // The order is the encoding: entry k becomes code 0x80 + k, so "Č" gives 0x80 and "ř", entry 41,
  // gives 0xA9. The search loop below repeats the count of 42.
  static const char* const kUpper[42] = {"Č", "ü", "é", "ď", "ä", "Ď", "Ť", "č", "ě", "Ě", "Ĺ",
                                         "Í", "ľ", "ĺ", "Ä", "Á", "É", "ž", "Ž", "ô", "ö", "Ó",
                                         "ů", "Ú", "ý", "Ö", "Ü", "Š", "Ľ", "Ý", "Ř", "ť", "á",
                                         "í", "ó", "ú", "ň", "Ň", "Ů", "Ô", "š", "ř"};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // ASCII passes unchanged, control codes included, so a glyph below 0x20 can stand in the text.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    bool found = false;
    for (int k = 0; k < 42 && !found; ++k) {
      const std::string u = kUpper[k];
      if (utf8.compare(i, u.size(), u) == 0) {
        out += static_cast<char>(0x80 + k);
        i += u.size();
        found = true;
      }
    }
    // A character that is not in the table becomes one '?', however many bytes it has: after the
    // lead byte the loop skips the continuation bytes, those of the form 10xxxxxx.
    if (!found) {
      out += '?';
      ++i;
      while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

std::string Hex2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v);
  return b;
}

// A small caption in SYSTEM.
void Caption(Canvas& c, int x, int y, const std::string& utf8, uint8_t colour = kBlack) {
  Text(c, x, y, Kam(utf8), 0, colour);
}

// ---- font sheets ----

constexpr const char* kFontNames[4] = {"SYSTEM", "SMALL", "LARGE", "SYMBOL"};

// Goes over the font twice: first to find the largest width and height, which set the pitch of
// both tables, then to draw each code into the small and the enlarged table.
Canvas FontSheet(int font) {
  int cw = 1, ch = 1;
  for (int code = 0; code < 256; ++code) {
    const Glyph g = GlyphOf(font, static_cast<uint8_t>(code));
    cw = std::max(cw, g.w);
    ch = std::max(ch, g.h);
  }
  constexpr int kScale = 4, kMargin = 12;
  const int small_pitch_x = cw + 3, small_pitch_y = ch + 3;
  // The minimum of 40 leaves room for the code and size label over a narrow glyph. The 18 extra
  // rows are 13 for that label and 5 of gap.
  const int big_pitch_x = std::max(cw * kScale + 6, 40), big_pitch_y = ch * kScale + 18;
  const int top1 = 28, top2 = top1 + 16 * small_pitch_y + 30;
  // The enlarged table sets the sheet width, since its pitch is always greater than that of the
  // 1:1 table.
  Canvas c(2 * kMargin + 16 * big_pitch_x, top2 + 16 * big_pitch_y + kMargin, kSheet);
  Caption(c, kMargin, 8,
          "font " + std::to_string(font) + " " + kFontNames[font] +
              ": every code at 1:1 (tinted box = width x height, pink = no glyph), then x4");
  for (int code = 0; code < 256; ++code) {
    const Glyph g = GlyphOf(font, static_cast<uint8_t>(code));
    // The high hex digit picks the row and the low one the column: code 0x4B is in row 4, column
    // 11.
    const int col = code % 16, row = code / 16;
    // 1:1 table
    int x = kMargin + col * small_pitch_x, y = top1 + row * small_pitch_y;
    if (g.w == 0 || g.h == 0)
      c.Fill(x, y, x + 1, y + 1, kEmpty);
    else
      c.Fill(x, y, x + g.w - 1, y + g.h - 1, kCellTint);
    Char(c, x, y, static_cast<uint8_t>(code), font, kBlack);
    // x4 table with the code and the size under each cell
    x = kMargin + col * big_pitch_x;
    y = top2 + row * big_pitch_y;
    Text(c, x, y, Kam(Hex2(code)), 1, kBlue);
    // Shown if either size is non-zero, so a glyph that has a width but no height gets its size
    // printed as well as the pink mark.
    if (g.w || g.h)
      Text(c, x + 14, y, std::to_string(g.w) + "x" + std::to_string(g.h), 1, kDarkGrey);
    y += 13;
    if (g.w == 0 || g.h == 0) {
      c.Fill(x, y, x + 7, y + 7, kEmpty);
    } else {
      c.Fill(x, y, x + g.w * kScale - 1, y + g.h * kScale - 1, kCellTint);
      Char(c, x, y, static_cast<uint8_t>(code), font, kBlack, kScale);
    }
  }
  return c;
}

// ---- specimen: the glyphs as the screens put them together ----

void Raised(Canvas& c, int x0, int y0, int x1, int y1, uint8_t face, uint8_t shade) {
  // The order settles the corners: white comes last and so takes the top right and bottom left
  // ones from the shade. x1 and y1 are the last pixels inside the box.
  c.Fill(x0, y0, x1, y1, face);
  c.Fill(x0, y1, x1, y1, shade);
  c.Fill(x1, y0, x1, y1, shade);
  c.Fill(x0, y0, x1, y0, kWhite);
  c.Fill(x0, y0, x0, y1, kWhite);
}

void Sunken(Canvas& c, int x, int y, int w, int h) {
  // Covers w + 1 by h + 1 pixels, since x + w and y + h are themselves drawn. The white fill also
  // serves as the outer right and bottom edge, which the later lines leave showing.
  c.Fill(x, y, x + w, y + h, kWhite);
  c.Fill(x, y, x + w, y, kDarkGrey);
  c.Fill(x, y, x, y + h, kDarkGrey);
  c.Fill(x + 1, y + h - 1, x + w - 1, y + h - 1, kLightGrey);
  c.Fill(x + w - 1, y + 1, x + w - 1, y + h - 1, kLightGrey);
  c.Fill(x + 1, y + 1, x + w - 1, y + 1, kBlack);
  c.Fill(x + 1, y + 1, x + 1, y + h - 1, kBlack);
}

void HandWheel(Canvas& c, int x, int y, int mode) {
  // Two glyphs at the same place make a two-coloured wheel. Modes 1 to 3 add one of the codes 0x12
  // to 0x14 seven rows higher, and mode 0 adds none.
  Char(c, x, y + 7, 0x10, 3, kBlack);
  Char(c, x, y + 7, 0x11, 3, kYellow);
  if (mode) Char(c, x, y, static_cast<uint8_t>(0x11 + mode), 3, kBlack);
}

void HelpSymbol(Canvas& c, int x, int y) {
  // Five layers on one spot, each drawing ink only. Where they overlap the later one wins, so the
  // order of the calls is part of the picture.
  Text(c, x, y, "\x16\x17", 3, kBlack);
  Text(c, x, y, "\x18\x19", 3, kMagenta);
  Char(c, x, y, 0x1A, 3, kCyan);
  Char(c, x + 14, y, 0x1B, 3, kDarkCyan);
  Text(c, x, y, "\x1C\x1D", 3, kYellow);
}

void OldLcd(Canvas& c, int x, int y, const char* l1, const char* l2) {
  c.Fill(x + 2, y + 2, x + 100, y + 21, kGreen);
  for (int k : {0, 1, 22, 23}) c.Fill(x, y + k, x + 102, y + k, kBlack);
  for (int k : {0, 1, 101, 102}) c.Fill(x + k, y, x + k, y + 23, kBlack);
  // Reads 16 bytes from each line without looking for the end, so both strings must supply that
  // many, counting the terminator. The codes are moved up by 0x80: 'P', 0x50, is drawn as 0xD0.
  for (int i = 0; i < 16; ++i) {
    Char(c, x + 4 + 6 * i, y + 4, static_cast<uint8_t>(l1[i] + 0x80), 3, kBlack);
    Char(c, x + 4 + 6 * i, y + 13, static_cast<uint8_t>(l2[i] + 0x80), 3, kBlack);
  }
}

std::string Upper(const std::string& ascii) {  // the smaller style at code + 0x80
  std::string s;
  // Expects ASCII: '0', 0x30, becomes 0xB0. The result goes straight to Text, because Kam would
  // take these bytes for UTF-8.
  for (char ch : ascii) s += static_cast<char>(ch + 0x80);
  return s;
}

// A 320 x 240 scene in the manner of a cycle screen, built from the glyphs
// alone (the widgets are not part of the art).
Canvas Scene() {
  Canvas d(320, 240, kLightGrey);
  d.Fill(0, 239, 319, 239, kDarkGrey);
  d.Fill(319, 0, 319, 239, kDarkGrey);
  d.Fill(0, 0, 319, 0, kWhite);
  d.Fill(0, 0, 0, 239, kWhite);
  // badge and pictogram
  d.Fill(14, 14, 54, 54, kDarkGrey);
  // Covers all but the right and bottom 4 pixels of the dark square drawn before it, which remain
  // as a shadow. The soft keys below are built the same way.
  Raised(d, 10, 10, 50, 50, kCyan, kDarkCyan);
  std::string p = "P3";
  // 30 is the middle of the badge, which spans 10 to 50. The soft keys centre their labels
  // likewise on 290, the middle of 270 to 310.
  Text(d, 30 - TextWidth(p, 2) / 2 + 1, 18, p, 2, kBlack);
  Text(d, 65, 20, "\x31\x32\x15\x22\x23", 3, kBlack);
  // read-outs in the 14-row style
  struct R {
    int y;
    std::string label, value;
  } rows[] = {{62, Upper("X>"), Upper("-123.456")},
              {122, Upper("A="), Upper("0.250")},
              {152, Upper("Z*"), Upper("87.005")}};
  for (const auto& r : rows) {
    Sunken(d, 8, r.y, 130, 23);
    Text(d, 13, r.y + 5, r.label, 2, kBlack);
    // Aligned right: a value 50 wide starts at 85 and its measured columns end at 134.
    Text(d, 135 - TextWidth(r.value, 2), r.y + 5, r.value, 2, kBlack);
  }
  HandWheel(d, 141, 63, 1);
  HandWheel(d, 141, 153, 2);
  // soft keys
  const char* keys[4][2] = {{"GO\x03TO", "WSP"}, {"RES", "FV"}, {"SET", "FV"}, {"X/Z", nullptr}};
  for (int k = 0; k < 4; ++k) {
    const int y = 10 + 60 * k;
    d.Fill(274, y + 4, 314, y + 44, kDarkGrey);
    Raised(d, 270, y, 310, y + 40, kBlue, kDarkBlue);
    // A key without a second label gets its single line at 25, about halfway between the two lines
    // at 18 and 31.
    if (keys[k][1]) {
      Text(d, 290 - TextWidth(keys[k][0], 0) / 2 + 1, 18 + 60 * k, keys[k][0], 0, kYellow);
      Text(d, 290 - TextWidth(keys[k][1], 0) / 2 + 1, 31 + 60 * k, keys[k][1], 0, kYellow);
    } else {
      Text(d, 290 - TextWidth(keys[k][0], 0) / 2 + 1, 25 + 60 * k, keys[k][0], 0, kYellow);
    }
  }
  // a list in SMALL
  Sunken(d, 165, 15, 91, 100);
  const char* labels[] = {"FV=", "X0=", "X1=", "F1=", "T1=", "ZOFF="};
  const char* values[] = {"12.345", "0.100", "0.020", "150", "2.5", "-0.003"};
  for (int i = 0; i < 6; ++i) {
    const int y = 18 + 13 * i;
    // The bar marks the selected row and must be drawn before its text. It is 13 rows high, the
    // same as the row pitch.
    if (i == 2) d.Fill(167, y - 1, 253, y + 11, kBlue);
    const uint8_t col = i == 2 ? kWhite : kBlack;
    Text(d, 169, y, labels[i], 1, col);
    Text(d, 251 - TextWidth(values[i], 1), y, values[i], 1, col);
  }
  // message line with the help symbol
  d.Fill(8, 203, 261, 203, kDarkGrey);
  d.Fill(8, 203, 8, 229, kDarkGrey);
  d.Fill(261, 203, 261, 229, kDarkGrey);
  d.Fill(8, 229, 261, 229, kDarkGrey);
  HelpSymbol(d, 12, 207);
  Text(d, 43, 205, Kam("X0 = Přídavek na broušení"), 1, kBlack);
  Text(d, 43, 215, Kam("     bezpečnostní"), 1, kBlack);
  return d;
}

Canvas Specimen() {
  // The height is a generous guess, as y is only known once everything is placed; the end of the
  // function copies the used part into a canvas of the right size. y must stay within 3000,
  // because that copy reads with Get.
  Canvas c(1700, 3000, kSheet);
  int y = 8;
  Caption(c, 12, y, "Text at 1:1 on the screen face (light grey), then x2");
  y += 18;
  const char* samples[3][2] = {
      {"SYSTEM  ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 abcdefghijklmnopqrstuvwxyz",
       "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~  GO TO  RES  SET  X/Z  Mereni laserem"},
      {"SMALL  ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 abcdefghijklmnopqrstuvwxyz",
       "Příliš žluťoučký kůň úpěl ďábelské ódy. ČĎĚŇŘŠŤŮÚÝŽ ÄÜ äöü"},
      {"LARGE ABCDEFGHIJKLM 0123456789", "abcdefghijklm Čeřť ďŮ"}};
  // f is both the row of samples and the font number, so the samples must stay in font order.
  for (int f = 0; f < 3; ++f) {
    const int lh = f == 2 ? 24 : 13;
    c.Fill(12, y - 2, 12 + 640, y + 2 * lh + 2, kLightGrey);
    Text(c, 16, y, Kam(samples[f][0]), f, kBlack);
    Text(c, 16, y + lh, Kam(samples[f][1]), f, kBlack);
    y += 2 * lh + 8;
  }
  const int y2 = y;
  for (int f = 0; f < 3; ++f) {
    const int lh = f == 2 ? 24 : 13;
    Canvas t(640, 2 * lh + 2, kLightGrey);
    Text(t, 2, 0, Kam(samples[f][0]), f, kBlack);
    Text(t, 2, lh, Kam(samples[f][1]), f, kBlack);
    c.Blit(t, 0, 0, 640, t.h, 12, y, 2);
    y += 2 * t.h + 6;
  }
  (void)y2;
  // the smaller styles at code + 0x80
  Canvas u(640, 44, kLightGrey);
  Text(u, 2, 2, Upper("-.0123456789 %&"), 0, kBlack);
  Text(u, 150, 2, Upper("-0123456789.=ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 1, kBlack);
  Text(u, 2, 14, Upper("*-.0123456789<=>AKORVXZ") + "\xCD\xDF|", 2, kBlack);
  Text(u, 400, 12, "\x81\x01", 2, kBlack);
  // The literal is split because a \x escape takes in every hex digit that follows: joined up, the
  // 'A' would be read as part of the code.
  Text(u, 430, 12,
       "D\x7F"
       "A",
       2, kBlack);
  Text(u, 480, 14, "\xF0\x01\xF1\x03\xE1", 1, kBlack);
  Caption(c, 12, y, "Upper-half styles (code + 0x80), the hand, D|A, check boxes: 1:1 and x2");
  y += 16;
  c.Blit(u, 0, 0, 640, u.h, 12, y, 1);
  c.Blit(u, 0, 0, 640, u.h, 12, y + u.h + 6, 2);
  y += 3 * u.h + 16;

  // pictograms, hand wheel, help symbol, LCD
  Canvas p(420, 120, kLightGrey);
  const char* picts[] = {"\x30\x15\x22\x23",
                         "\x30\x15\x24\x25",
                         "\x31\x32\x15\x22\x23",
                         "\x31\x32\x15\x24\x25",
                         "\x36",
                         "\x36\x15\x22\x23",
                         "\x37\x38\x15\x22\x23",
                         "\x37\x38\x15\x24\x25",
                         " !",
                         "\x33\x15\x34\x35"};
  for (int i = 0; i < 10; ++i) Text(p, 4 + (i % 5) * 84, 4 + (i / 5) * 28, picts[i], 3, kBlack);
  for (int m = 0; m < 4; ++m) HandWheel(p, 6 + 24 * m, 62, m);
  HelpSymbol(p, 110, 68);
  OldLcd(p, 150, 62, "PGM 3  FV=12.345", "X\x5C 0.25\x7E\x7F  RUN ");
  Caption(c, 12, y,
          "Pictograms as the screens compose them, hand wheels (10x 20x 100x), help symbol, old "
          "LCD: 1:1, x2 and x4");
  y += 16;
  c.Blit(p, 0, 0, p.w, p.h, 12, y, 1);
  c.Blit(p, 0, 0, p.w, p.h, 450, y, 2);
  y += 2 * p.h + 10;
  // At x4 the 420 pixels become 1680, nearly the full sheet width, so the canvas goes out in two
  // halves of 60 rows: first the pictograms, then the wheels, help symbol and LCD.
  c.Blit(p, 0, 0, p.w, 60, 12, y, 4);
  y += 4 * 60 + 10;
  c.Blit(p, 0, 60, p.w, 60, 12, y, 4);
  y += 4 * 60 + 10;

  Caption(c, 12, y, "A cycle screen put together from the glyphs, 1:1 and x2");
  y += 16;
  const Canvas s = Scene();
  c.Blit(s, 0, 0, 320, 240, 12, y, 1);
  c.Blit(s, 0, 0, 320, 240, 350, y, 2);
  y += 480 + 12;
  Canvas out(c.w, y, kSheet);
  out.Blit(c, 0, 0, c.w, y, 0, 0, 1);
  return out;
}

// ---- panel images ----

void Cells(Canvas& c, const uint32_t* cells, int wcells, int h, int x, int y) {
  // A cell is 8 pixels of one row, with one colour plane in each byte of the word and the leftmost
  // pixel in bit 7. Plane p gives bit p of the colour: 0x00800080 has the top bit set in planes 0
  // and 2, so its first pixel is 1 + 4 = 5. Colour 0 is painted too, so an image covers whatever
  // was under it.
  for (int r = 0; r < h; ++r)
    for (int k = 0; k < wcells; ++k) {
      const uint32_t cell = cells[r * wcells + k];
      for (int b = 0; b < 8; ++b) {
        uint8_t v = 0;
        for (int plane = 0; plane < 4; ++plane)
          if (cell >> (8 * plane) & (0x80u >> b)) v |= static_cast<uint8_t>(1 << plane);
        c.Set(x + 8 * k + b, y + r, v);
      }
    }
}

void Logo(Canvas& c, int x, int y) {
  // The record holds the column in units of 8 pixels, the row, the width in bytes, the height and
  // the colour, then the bitmap from byte 5. The caller applies the position. Only set bits are
  // painted.
  const int w = LOGO[2], h = LOGO[3];
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      for (int b = 0; b < 8; ++b)
        if (LOGO[5 + j * w + i] & (0x80 >> b)) c.Set(x + 8 * i + b, y + j, LOGO[4]);
}

Canvas Panel() {
  // Raised keys are 0 to 3 and the pressed ones follow in the same order, so adding 4 to an index
  // gives the pressed image. The index into knobs is the switch position.
  const uint32_t* keys[8] = {F1Key, F2Key, F3Key, F4Key, F1KeyP, F2KeyP, F3KeyP, F4KeyP};
  const uint32_t* knobs[7] = {FnSwA, FnSwB, FnSwC, FnSwD, FnSwE, FnSwP5, FnSwP6};
  // The panel strip as the screen shows it: keys at x 368, plate at (448, 181),
  // knob at (488, 234); display window left of it.
  Canvas strip(640, 272, kLightGrey);  // screen rows 104..375
  strip.Fill(8, 8, 343, 263, kDarkBlue);
  strip.Fill(12, 12, 339, 259, kBlack);
  for (int k = 0; k < 4; ++k) {
    strip.Fill(348, 36 + 60 * k, 363, 55 + 60 * k, kDarkGrey);
    Cells(strip, keys[k + (k == 1 ? 4 : 0)], 6, 49, 368, 22 + 60 * k);
  }
  Cells(strip, FnSw, 20, 136, 448, 77);
  // Must follow the plate, which would otherwise cover it. Strip rows are screen rows less 104, so
  // 234 becomes 130. Relative to the plate the knob is at (40, 53), the offset used further down.
  Cells(strip, knobs[0], 10, 29, 488, 130);
  Canvas d(320, 240, kLightGrey);
  Sunken(d, 8, 8, 253, 187);
  Logo(d, 8 * LOGO[0], LOGO[1]);
  strip.Blit(d, 0, 0, 320, 240, 16, 16, 1);

  Canvas c(1400, 3000, kSheet);
  int y = 8;
  Caption(c, 12, y, "The panel at 1:1 (F2 pressed, switch at 0, logo in the display window)");
  y += 16;
  c.Blit(strip, 0, 0, 640, 272, 12, y, 1);
  y += 280;
  Caption(c, 12, y, "Keys raised and pressed, 1:1 and x4");
  y += 16;
  for (int k = 0; k < 8; ++k) Cells(c, keys[k], 6, 49, 12 + 56 * k, y);
  y += 58;
  for (int k = 0; k < 8; ++k) {
    Canvas key(48, 49, kSheet);
    Cells(key, keys[k], 6, 49, 0, 0);
    // Four keys to a row puts each pressed key right below its raised image. The steps are the
    // enlarged size plus 8: 4 * 48 + 8 = 200 and 4 * 49 + 8 = 204.
    c.Blit(key, 0, 0, 48, 49, 12 + (k % 4) * 200, y + (k / 4) * 204, 4);
  }
  y += 2 * 204 + 8;
  Caption(c, 12, y,
          "The switch plate with the knob at positions 0..6 (5 and 6 are past the last dot), 1:1");
  y += 16;
  Canvas plate(160, 136, kLightGrey);
  for (int pos = 0; pos < 7; ++pos) {
    // The canvas is reused, so drawing the whole plate again wipes out the knob of the previous
    // position.
    Cells(plate, FnSw, 20, 136, 0, 0);
    Cells(plate, knobs[pos], 10, 29, 40, 53);
    c.Blit(plate, 0, 0, 160, 136, 12 + pos * 168, y, 1);
    Caption(c, 12 + pos * 168, y + 138, "position " + std::to_string(pos));
  }
  y += 156;
  Caption(c, 12, y, "Plate alone and knob images alone, x3 / x4");
  y += 16;
  Canvas bare(160, 136, kLightGrey);
  Cells(bare, FnSw, 20, 136, 0, 0);
  c.Blit(bare, 0, 0, 160, 136, 12, y, 3);
  for (int pos = 0; pos < 7; ++pos) {
    Canvas k(80, 29, kSheet);
    Cells(k, knobs[pos], 10, 29, 0, 0);
    // Two to a row, the seven knobs need four rows of 124, which is also what y moves on by, plus
    // a gap. The x3 plate on the left ends at 491, short of the 520 where the knobs begin.
    c.Blit(k, 0, 0, 80, 29, 520 + (pos % 2) * 340, y + (pos / 2) * 124, 4);
  }
  y += 4 * 124 + 8;
  Caption(c, 12, y, "Plate with knob at positions 2 and 6, x3");
  y += 16;
  Cells(plate, FnSw, 20, 136, 0, 0);
  Cells(plate, knobs[2], 10, 29, 40, 53);
  c.Blit(plate, 0, 0, 160, 136, 12, y, 3);
  Cells(plate, FnSw, 20, 136, 0, 0);
  Cells(plate, knobs[6], 10, 29, 40, 53);
  c.Blit(plate, 0, 0, 160, 136, 520, y, 3);
  y += 3 * 136 + 10;
  Caption(c, 12, y, "The logo record on the logo panel, x2");
  y += 16;
  Canvas lg(256, 190, kLightGrey);
  Sunken(lg, 0, 0, 253, 187);
  // The record's position assumes a panel whose corner is at (8, 8), as in the display window
  // above. Here the panel starts at (0, 0), so both coordinates move back by 8.
  Logo(lg, 8 * LOGO[0] - 8, LOGO[1] - 8);
  c.Blit(lg, 0, 0, 256, 190, 12, y, 2);
  y += 2 * 190 + 10;
  Canvas out(c.w, y, kSheet);
  out.Blit(c, 0, 0, c.w, y, 0, 0, 1);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artsheet DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const char* names[4] = {"font-0-system.png", "font-1-small.png", "font-2-large.png",
                          "font-3-symbol.png"};
  bool ok = true;
  // WritePng stands before && ok, so after one failure the remaining sheets are still written. DIR
  // must already exist, as fopen creates no directories.
  for (int f = 0; f < 4; ++f) ok = WritePng(dir + "/" + names[f], FontSheet(f)) && ok;
  ok = WritePng(dir + "/specimen.png", Specimen()) && ok;
  ok = WritePng(dir + "/panel.png", Panel()) && ok;
  if (!ok) std::fprintf(stderr, "artsheet: cannot write into %s\n", dir.c_str());
  // Exit status is 0 if all sheets were written, 1 if at least one failed, and 2 for wrong usage.
  return ok ? 0 : 1;
}
