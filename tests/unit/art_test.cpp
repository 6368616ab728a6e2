// The compiled art: the codes, sizes and ink of the four fonts, the panel
// images and the logo record.
#include "graphics/art.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The values index both FONTS and the names in Name(), so they must keep the order in which the
// fonts are stored.
enum Font { kSystem = 0, kSmall = 1, kLarge = 2, kSymbol = 3 };

// FONTS holds the fonts one after another, each a run of glyph records indexed directly by
// character code. Nothing checks the range, so font must be 0..3 and code 0..255.
const uint8_t* Record(int font, int code) { return FONTS + font * kFontBytes + code * kGlyphBytes; }
// Sizes are 16 bits, low byte first: the shift binds tighter than the OR, so bytes 07 00 read as
// 7.
int Width(int font, int code) { return Record(font, code)[0] | Record(font, code)[1] << 8; }
int Height(int font, int code) { return Record(font, code)[2] | Record(font, code)[3] << 8; }
// The bitmap starts at byte 16, two bytes a row with the low byte first. Row 23, the last, takes
// bytes 62 and 63.
uint16_t Row(int font, int code, int r) {
  const uint8_t* g = Record(font, code);
  return static_cast<uint16_t>(g[16 + 2 * r] | g[17 + 2 * r] << 8);
}
// Bit 15 is the leftmost pixel, so x = 0 tests 0x8000 and x = 15 tests 0x0001. A negative x is an
// undefined shift, so callers that pass width - 1 need a width above 0.
bool Ink(int font, int code, int x, int y) { return Row(font, code, y) & (0x8000 >> x); }
// Looks at all 24 rows and all 16 columns whatever the glyph's size, so ink outside the declared
// cell counts too.
bool HasInk(int font, int code) {
  for (int r = 0; r < 24; ++r)
    if (Row(font, code, r)) return true;
  return false;
}

// Labels a failure with font and code: font 1, code 0x41 gives "SMALL 0x41".
std::string Name(int font, int code) {
  static const char* const kNames[4] = {"SYSTEM", "SMALL", "LARGE", "SYMBOL"};
  char b[32];
  std::snprintf(b, sizeof b, "%s 0x%02X", kNames[font], code);
  return b;
}

// One line of the font table: codes lo..hi of a font, with their widths
// (w_lo..w_hi, or w_per_code times the code, capped at 16) and height.
struct Entry {
  // Both ends are inclusive; a single code has lo equal to hi.
  int font, lo, hi;
  int w_lo, w_hi;
  int h;
  // A blank entry must have no ink at all, any other entry must have some.
  bool blank = false;
  // When not 0, this replaces w_lo and w_hi, which the entry then leaves at 0.
  int w_per_code = 0;
};

// The expected contents of all four fonts. A code that no entry covers must be empty in FONTS, so
// a glyph added to the art needs an entry here as well. A width range of 1..16 only demands that
// the glyph exists, since 16 is the widest a row can hold.
std::vector<Entry> Table() {
  std::vector<Entry> t;
  auto add = [&](int font, int lo, int hi, int w_lo, int w_hi, int h) {
    t.push_back({font, lo, hi, w_lo, w_hi, h});
  };
  auto codes = [&](int font, std::initializer_list<int> list, int w_lo, int w_hi, int h) {
    for (int c : list) add(font, c, c, w_lo, w_hi, h);
  };
  // A spacer's width is exact, because width is the only thing it contributes to a line of text.
  auto spacer = [&](int font, int code, int w, int h) {
    t.push_back({font, code, code, w, w, h, true});
  };
  // Blank spacers 01..0F of the cell height.
  t.push_back({kSystem, 0x01, 0x0F, 0, 0, 12, true, 1});
  t.push_back({kSmall, 0x01, 0x0F, 0, 0, 12, true, 1});
  // Two pixels per code here: 0x03 is 6 wide, 0x08 reaches 16, and 0x09 to 0x0F stay at that cap.
  t.push_back({kLarge, 0x01, 0x0F, 0, 0, 24, true, 2});

  spacer(kSystem, 0x20, 7, 12);
  add(kSystem, 0x21, 0x7E, 5, 8, 12);
  add(kSystem, 0x7F, 0x7F, 8, 8, 12);
  codes(kSystem, {0xA5, 0xAD, 0xAE}, 1, 16, 7);
  add(kSystem, 0xA6, 0xA6, 8, 8, 9);
  add(kSystem, 0xB0, 0xB9, 7, 7, 7);

  spacer(kSmall, 0x20, 6, 12);
  add(kSmall, 0x21, 0x7E, 4, 6, 12);
  add(kSmall, 0x7F, 0x7F, 8, 8, 12);
  for (int c : {0x80, 0x81, 0x82, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8B, 0x8E,
                0x8F, 0x90, 0x91, 0x92, 0x94, 0x95, 0x96, 0x97, 0x98, 0x9A, 0x9B,
                0x9D, 0x9E, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA8, 0xA9})
    add(kSmall, c, c, 6, 6, 12);
  add(kSmall, 0x83, 0x83, 8, 8, 12);  // ď
  add(kSmall, 0x9F, 0x9F, 7, 7, 12);  // ť
  codes(kSmall, {0xAD, 0xAE, 0xBD}, 1, 16, 7);
  add(kSmall, 0xB0, 0xB9, 1, 16, 7);
  add(kSmall, 0xC1, 0xDA, 1, 16, 7);
  spacer(kSmall, 0xDE, 5, 7);
  spacer(kSmall, 0xDF, 6, 7);
  spacer(kSmall, 0xFE, 4, 7);
  spacer(kSmall, 0xFF, 6, 7);
  add(kSmall, 0xE1, 0xE1, 1, 16, 12);
  add(kSmall, 0xF0, 0xF1, 12, 12, 12);

  spacer(kLarge, 0x20, 14, 24);
  add(kLarge, 0x21, 0x2F, 1, 16, 24);
  add(kLarge, 0x30, 0x39, 13, 13, 24);
  add(kLarge, 0x3A, 0x3F, 1, 16, 24);
  // Code 0x40 is left out between this range and the one before, so the large font must have no
  // glyph there.
  add(kLarge, 0x41, 0x5A, 13, 13, 24);
  add(kLarge, 0x5B, 0x60, 1, 16, 24);
  add(kLarge, 0x61, 0x7A, 1, 16, 24);  // mostly 14: counted below
  add(kLarge, 0x7B, 0x7E, 1, 16, 24);
  add(kLarge, 0x7F, 0x7F, 9, 9, 24);
  for (int c :
       {0x80, 0x82, 0x83, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8B, 0x8F, 0x90, 0x91, 0x92, 0x95, 0x96,
        0x97, 0x98, 0x9B, 0x9D, 0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA8, 0xA9})
    add(kLarge, c, c, 1, 16, 24);
  add(kLarge, 0x81, 0x81, 15, 15, 24);  // the hand
  codes(kLarge,
        {0xAA, 0xAD, 0xAE, 0xBC, 0xBD, 0xBE, 0xC1, 0xCB, 0xCD, 0xCF, 0xD2, 0xD6, 0xD8, 0xDA}, 1, 16,
        14);
  add(kLarge, 0xB0, 0xB9, 11, 11, 14);
  // Width 0 but height 14: it has to be listed, because an unlisted code must have height 0 too.
  spacer(kLarge, 0xAC, 0, 14);
  spacer(kLarge, 0xAF, 0, 14);
  spacer(kLarge, 0xDF, 13, 14);

  add(kSymbol, 0x10, 0x11, 15, 15, 15);
  add(kSymbol, 0x12, 0x14, 15, 15, 6);
  spacer(kSymbol, 0x15, 5, 24);
  // Even codes are 14 wide and odd ones 11: 0x16 gives 14, 0x17 gives 11.
  for (int c = 0x16; c <= 0x1D; ++c) add(kSymbol, c, c, c % 2 ? 11 : 14, c % 2 ? 11 : 14, 20);
  add(kSymbol, 0x20, 0x21, 16, 16, 24);
  add(kSymbol, 0x22, 0x22, 12, 12, 24);
  add(kSymbol, 0x23, 0x25, 16, 16, 24);
  add(kSymbol, 0x30, 0x38, 16, 16, 24);
  spacer(kSymbol, 0xA0, 6, 7);
  add(kSymbol, 0xA1, 0xFF, 6, 6, 7);
  return t;
}

// Works in two passes: the table's entries are checked and marked, then every unmarked code must
// be empty.
TEST(Fonts, EveryCodeHasItsWidthAndHeight) {
  bool listed[4][256] = {};
  for (const Entry& e : Table())
    for (int c = e.lo; c <= e.hi; ++c) {
      listed[e.font][c] = true;
      // The cap applies before the comparison: 2 per code at 0x0F would be 30 and becomes 16. The
      // upper bound then equals the lower, so the width must match exactly.
      const int w_lo = e.w_per_code ? std::min(16, e.w_per_code * c) : e.w_lo;
      const int w_hi = e.w_per_code ? w_lo : e.w_hi;
      EXPECT_GE(Width(e.font, c), w_lo) << Name(e.font, c);
      EXPECT_LE(Width(e.font, c), w_hi) << Name(e.font, c);
      EXPECT_EQ(Height(e.font, c), e.h) << Name(e.font, c);
      if (e.blank)
        EXPECT_FALSE(HasInk(e.font, c)) << Name(e.font, c) << " is a blank spacer";
      else
        EXPECT_TRUE(HasInk(e.font, c)) << Name(e.font, c) << " draws nothing";
    }
  for (int f = 0; f < 4; ++f)
    for (int c = 0; c < 256; ++c)
      if (!listed[f][c]) {
        // Catches a glyph stored under a wrong code, which the first pass would miss if that code
        // is not in the table.
        EXPECT_EQ(Width(f, c), 0) << Name(f, c) << " has no glyph";
        EXPECT_EQ(Height(f, c), 0) << Name(f, c) << " has no glyph";
      }
}

TEST(Fonts, MostAsciiGlyphsHaveTheMainWidth) {
  struct Main {
    int font, lo, hi, width;
  } cases[] = {{kSystem, 0x21, 0x7E, 7}, {kSmall, 0x21, 0x7E, 6}, {kLarge, 0x61, 0x7A, 14}};
  for (const auto& m : cases) {
    int n = 0;
    for (int c = m.lo; c <= m.hi; ++c) n += Width(m.font, c) == m.width;
    // More than three quarters must match, in integers to avoid rounding. For 0x61..0x7A that is
    // 26 codes, so 4 * n must exceed 78 and n must be at least 20.
    EXPECT_GT(4 * n, 3 * (m.hi - m.lo + 1)) << Name(m.font, m.lo) << ": only " << n;
  }
}

TEST(Fonts, NoInkOutsideTheGlyphAndReservedBytesZero) {
  for (int f = 0; f < 4; ++f)
    for (int c = 0; c < 256; ++c) {
      const uint8_t* g = Record(f, c);
      const int w = Width(f, c), h = Height(f, c);
      // Fatal on purpose: a width above 16 would make the shift count of the mask below negative.
      ASSERT_LE(w, 16) << Name(f, c);
      ASSERT_LE(h, 24) << Name(f, c);
      for (int k = 4; k < 16; ++k) EXPECT_EQ(g[k], 0) << Name(f, c) << " reserved byte " << k;
      // A mask of the columns the glyph owns: width 7 gives 0xFFFF << 9, cut to 0xFE00. Width 0
      // gives an empty mask, so any ink fails.
      const uint16_t inside = w ? static_cast<uint16_t>(0xFFFF << (16 - w)) : 0;
      for (int r = 0; r < 24; ++r) {
        const uint16_t row = Row(f, c, r);
        if (r >= h)
          EXPECT_EQ(row, 0) << Name(f, c) << " row " << r << " below the height";
        else
          EXPECT_EQ(row & ~inside & 0xFFFF, 0) << Name(f, c) << " row " << r << " right of width";
      }
    }
}

TEST(Fonts, AsciiGlyphsKeepABlankLastColumn) {
  for (int f : {kSystem, kSmall, kLarge})
    for (int c = 0x20; c <= 0x7E; ++c) {
      const int w = Width(f, c);
      // Without this, width - 1 would be -1 and Ink would shift by it. The large font's 0x40 is
      // such a code.
      if (w == 0) continue;
      for (int r = 0; r < Height(f, c); ++r)
        EXPECT_FALSE(Ink(f, c, w - 1, r)) << Name(f, c) << " row " << r;
    }
}

// Tiles that the screens draw side by side must meet: some row is inked in
// the last column of the left tile and the first column of the right one.
TEST(Fonts, PictogramTilesJoin) {
  // Left tile first: the order decides which edge of each tile is tested.
  const int pairs[][2] = {{0x20, 0x21}, {0x22, 0x23}, {0x24, 0x25},
                          {0x31, 0x32}, {0x34, 0x35}, {0x37, 0x38}};
  for (const auto& p : pairs) {
    // Tiles differ in width: 0x22 is 12 wide, so its last column is 11, not 15.
    const int w = Width(kSymbol, p[0]);
    bool joined = false;
    for (int r = 0; r < 24; ++r)
      joined = joined || (Ink(kSymbol, p[0], w - 1, r) && Ink(kSymbol, p[1], 0, r));
    EXPECT_TRUE(joined) << Name(kSymbol, p[0]) << " and " << Name(kSymbol, p[1]);
  }
  // Every tile reaches at least one of its side edges.
  for (int c :
       {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38}) {
    bool edge = false;
    for (int r = 0; r < 24; ++r)
      edge = edge || Ink(kSymbol, c, 0, r) || Ink(kSymbol, c, Width(kSymbol, c) - 1, r);
    EXPECT_TRUE(edge) << Name(kSymbol, c);
  }
}

TEST(Fonts, SmallerStylesAreSmallerThanTheMainSet) {
  // The upper-half digits sit in a shorter cell than the main digits.
  for (int f : {kSystem, kSmall, kLarge})
    for (int d = 0; d < 10; ++d)
      EXPECT_LT(Height(f, 0xB0 + d), Height(f, 0x30 + d)) << Name(f, 0xB0 + d);
}

// ---- panel images ----

// Colour of pixel (x, y) of a planar-cell image w cells wide.
int Pix(const uint32_t* cells, int wcells, int x, int y) {
  // One 32-bit cell holds 8 pixels of a row. In an image 6 cells wide, pixel (9, 2) lies in cell 2
  // * 6 + 1 = 13 under mask 0x40. Each byte is one colour plane, plane 0 lowest, so colour 14 has
  // the bit set in planes 1 to 3 and clear in plane 0.
  const uint32_t cell = cells[y * wcells + x / 8];
  int v = 0;
  for (int plane = 0; plane < 4; ++plane)
    if (cell >> (8 * plane) & (0x80u >> (x % 8))) v |= 1 << plane;
  return v;
}

struct Image {
  const char* name;
  const uint32_t* cells;
  // In pixels. The width must be a multiple of 8, because callers divide it by 8 to get the cells
  // per row.
  int w, h;
};

// The order matters: the raised key k and its pressed form k + 4 are compared as a pair.
const Image kKeys[8] = {{"F1Key", F1Key, 48, 49},   {"F2Key", F2Key, 48, 49},
                        {"F3Key", F3Key, 48, 49},   {"F4Key", F4Key, 48, 49},
                        {"F1KeyP", F1KeyP, 48, 49}, {"F2KeyP", F2KeyP, 48, 49},
                        {"F3KeyP", F3KeyP, 48, 49}, {"F4KeyP", F4KeyP, 48, 49}};
// Listed in the order of the knob's travel, which the marker comparison relies on.
const Image kKnobs[7] = {{"FnSwA", FnSwA, 80, 29},  {"FnSwB", FnSwB, 80, 29},
                         {"FnSwC", FnSwC, 80, 29},  {"FnSwD", FnSwD, 80, 29},
                         {"FnSwE", FnSwE, 80, 29},  {"FnSwP5", FnSwP5, 80, 29},
                         {"FnSwP6", FnSwP6, 80, 29}};
const Image kPlate = {"FnSw", FnSw, 160, 136};

TEST(PanelImages, UseOnlyTheFourPanelColours) {
  std::vector<Image> all(kKeys, kKeys + 8);
  all.insert(all.end(), kKnobs, kKnobs + 7);
  all.push_back(kPlate);
  for (const Image& im : all) {
    int bad = 0;
    for (int y = 0; y < im.h; ++y)
      for (int x = 0; x < im.w; ++x) {
        const int c = Pix(im.cells, im.w / 8, x, y);
        bad += !(c == 0 || c == 1 || c == 14 || c == 15);
      }
    // One count per image keeps a wrong palette from printing thousands of failures.
    EXPECT_EQ(bad, 0) << im.name;
  }
}

TEST(PanelImages, KeysRaisedAndSunken) {
  for (int k = 0; k < 4; ++k) {
    const Image& up = kKeys[k];
    const Image& down = kKeys[k + 4];
    auto u = [&](int x, int y) { return Pix(up.cells, 6, x, y); };
    auto d = [&](int x, int y) { return Pix(down.cells, 6, x, y); };
    for (int i = 0; i < 48; ++i) {
      EXPECT_EQ(u(i, 0), 0) << up.name << " outline";
      EXPECT_EQ(u(i, 48), 0) << up.name << " outline";
      EXPECT_EQ(d(i, 0), 0) << down.name << " outline";
    }
    // Colours are never negative, so a sum of 0 means all four edge pixels are black.
    for (int j = 0; j < 49; ++j) EXPECT_EQ(u(0, j) + u(47, j) + d(0, j) + d(47, j), 0);
    // Raised: white top and left, dark grey bottom and right, 2 pixels each.
    for (int i = 3; i < 44; ++i) {
      // The range 3..43 stays clear of the corners, where light and dark edges meet, and i serves
      // as column for the horizontal edges and as row for the vertical ones.
      EXPECT_EQ(u(i, 1), 15) << up.name;
      EXPECT_EQ(u(i, 2), 15) << up.name;
      EXPECT_EQ(u(1, i), 15) << up.name;
      EXPECT_EQ(u(2, i), 15) << up.name;
      EXPECT_EQ(u(i, 47), 1) << up.name;
      EXPECT_EQ(u(i, 46), 1) << up.name;
      EXPECT_EQ(u(46, i), 1) << up.name;
      EXPECT_EQ(u(45, i), 1) << up.name;
    }
    // Sunken: dark grey top and left (2 pixels), white bottom and right (1).
    for (int i = 3; i < 44; ++i) {
      EXPECT_EQ(d(i, 1), 1) << down.name;
      EXPECT_EQ(d(i, 2), 1) << down.name;
      EXPECT_EQ(d(1, i), 1) << down.name;
      EXPECT_EQ(d(2, i), 1) << down.name;
      EXPECT_EQ(d(i, 47), 15) << down.name;
      EXPECT_EQ(d(46, i), 15) << down.name;
      // Row 46 is already face colour, which proves the white edge is a single pixel.
      EXPECT_EQ(d(i, 46), 14) << down.name;
    }
    // The label is black on the light grey face, one pixel further right
    // when the key is down.
    int label = 0;
    for (int y = 4; y < 45; ++y)
      for (int x = 4; x < 43; ++x) {
        const bool ink = u(x, y) == 0;
        label += ink;
        EXPECT_EQ(u(x, y) == 0 || u(x, y) == 14, true) << up.name;
        // Tests both ways: a label pixel must reappear one column to the right, and no other black
        // may show there.
        EXPECT_EQ(d(x + 1, y) == 0, ink) << down.name << " at " << x + 1 << "," << y;
      }
    EXPECT_GT(label, 40) << up.name << " has no label";
  }
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) {
      int diff = 0;
      for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 48; ++x)
          diff += Pix(kKeys[a].cells, 6, x, y) != Pix(kKeys[b].cells, 6, x, y);
      EXPECT_GT(diff, 0) << kKeys[a].name << " and " << kKeys[b].name << " read the same";
    }
}

// The knob images are drawn at (40, 53) of the plate: outside their marker
// they must be the plate itself, so that no seam shows.
TEST(PanelImages, KnobsFitThePlateAndPointFurtherAlongTheArc) {
  constexpr int kX = 40, kY = 53;
  double cx[7], cy[7];
  for (int k = 0; k < 7; ++k) {
    int n = 0, seam = 0;
    double sx = 0, sy = 0;
    for (int y = 0; y < 29; ++y)
      for (int x = 0; x < 80; ++x) {
        const int knob = Pix(kKnobs[k].cells, 10, x, y);
        const int plate = Pix(FnSw, 20, kX + x, kY + y);
        if (knob == plate) continue;
        // Counted in n as well, so a seam also shifts the centre computed below.
        if (knob != 0) ++seam;  // only the black marker may differ
        ++n;
        sx += x;
        sy += y;
      }
    EXPECT_EQ(seam, 0) << kKnobs[k].name;
    // Fatal, since n divides the sums below.
    ASSERT_GE(n, 9) << kKnobs[k].name << " shows no marker";
    cx[k] = sx / n;
    cy[k] = sy / n;
  }
  for (int k = 1; k < 5; ++k) EXPECT_GT(cx[k], cx[k - 1]) << kKnobs[k].name << " left to right";
  // y grows downwards, so past the fifth position the marker must sink.
  EXPECT_GT(cy[5], cy[4]) << "FnSwP5 is past the last dot";
  EXPECT_GT(cy[6], cy[5]) << "FnSwP6 is further on";
  // Compared with FnSwD rather than FnSwE, which lets the marker swing back a little to the left.
  EXPECT_GT(cx[5], cx[3]);
  EXPECT_GT(cx[6], cx[3]);
}

TEST(Logo, RecordHeaderAndBitmap) {
  EXPECT_EQ(LOGO[0], 2);   // x in units of 8 pixels
  EXPECT_EQ(LOGO[1], 59);  // y
  EXPECT_EQ(LOGO[2], 30);  // width in bytes
  EXPECT_EQ(LOGO[3], 85);  // rows
  EXPECT_EQ(LOGO[4], 2);   // dark blue
  EXPECT_EQ(kLogoBytes, 5 + 30 * 85);
  int ink = 0;
  for (int i = 5; i < kLogoBytes; ++i) ink += __builtin_popcount(LOGO[i]);
  EXPECT_GT(ink, 1000);
  // Half of the 20400 pixels: together with the lower bound this catches an empty bitmap and an
  // inverted one.
  EXPECT_LT(ink, 30 * 85 * 8 / 2);
}

}  // namespace
