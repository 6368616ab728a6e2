// artc: compiles the text art under assets/ into the C++ data of
// src/graphics/art.h (four fonts, the panel images, the logo record).
//
//   artc -o OUT.cpp SOURCE.txt...
//
// Source format, one character per pixel:
//
//   ; comment                         anywhere outside a bitmap
//   font N NAME                       the file holds font N (0..3)
//   legend C V                        character C stands for value V
//   glyph HEX W H [label]             then H rows of W characters
//   image NAME W H                    then H rows of W characters
//   logo NAME W H X Y COLOUR          then H rows of W characters
//
// In fonts and the logo the legend values are 0 (clear) and 1 (ink); in
// images they are the colour indices 0, 1, 14 and 15. Every legend line comes
// before the first bitmap of its file. Errors are reported as FILE:LINE and no
// output is left behind, so the build stops until the source is fixed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFonts = 4;
// A glyph record is 16 header bytes and 24 rows of 2 bytes, 64 together; this is what limits
// glyphs to 16 by 24 pixels.
constexpr int kGlyphBytes = 64;
constexpr int kFontBytes = 256 * kGlyphBytes;
constexpr int kMaxGlyphW = 16;
constexpr int kMaxGlyphH = 24;

// The images art.h declares, with their sizes in pixels.
struct ImageSize {
  const char* name;
  int w, h;
  // Kept as text, since it is written into the generated array definition as it stands.
  const char* cells;  // the array bound art.h uses
};
// A source image must match its name and size here, and all of them must be present before
// anything is written. Widths are multiples of 8, as a cell holds 8 pixels.
constexpr ImageSize kImages[] = {
    {"F1Key", 48, 49, "kKeyCells"},    {"F2Key", 48, 49, "kKeyCells"},
    {"F3Key", 48, 49, "kKeyCells"},    {"F4Key", 48, 49, "kKeyCells"},
    {"F1KeyP", 48, 49, "kKeyCells"},   {"F2KeyP", 48, 49, "kKeyCells"},
    {"F3KeyP", 48, 49, "kKeyCells"},   {"F4KeyP", 48, 49, "kKeyCells"},
    {"FnSw", 160, 136, "kPlateCells"}, {"FnSwA", 80, 29, "kKnobCells"},
    {"FnSwB", 80, 29, "kKnobCells"},   {"FnSwC", 80, 29, "kKnobCells"},
    {"FnSwD", 80, 29, "kKnobCells"},   {"FnSwE", 80, 29, "kKnobCells"},
    {"FnSwP5", 80, 29, "kKnobCells"},  {"FnSwP6", 80, 29, "kKnobCells"},
};
// 5 header bytes and 85 rows of 240 / 8 = 30 bytes: 5 + 2550 = 2555.
constexpr int kLogoW = 240, kLogoH = 85, kLogoBytes = 2555;

struct Image {
  std::string source;  // file:line of its header
  std::vector<uint8_t> pix;
};

// What has been gathered from the sources so far. An empty source string means not yet defined,
// which is how duplicates across files and missing parts are found. Glyphs are stored in their
// final layout at once, while images stay one byte per pixel until output.
struct State {
  std::vector<std::string> sources;
  uint8_t fonts[kFonts * kFontBytes] = {};
  std::string font_source[kFonts];  // file that defined each font
  std::string font_name[kFonts];
  std::map<std::string, Image> images;
  std::vector<uint8_t> logo;
  std::string logo_source;
};

// Ends the program with status 1 at the first error, so callers can go on as if the condition they
// tested holds.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "%s: error: %s\n", where.c_str(), what.c_str());
  std::exit(1);
}

std::string At(const std::string& file, int line) { return file + ":" + std::to_string(line); }

bool ParseInt(const std::string& s, int base, int& out) {
  // Six characters at most keep the value well inside an int, in base 10 and 16 alike. On failure
  // out is left as it was.
  if (s.empty() || s.size() > 6) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, base);
  if (*end != '\0' || v < 0) return false;
  out = static_cast<int>(v);
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// What a file holds, fixed by its first font, image or logo line; the two kinds cannot be mixed in
// one file.
enum class Kind { None, Font, Images };

// Reads the whole file first, because a bitmap's reader needs to look at the line after it. The
// main loop then goes by the first word of a line, and bitmap headers consume their rows through
// the rows helper.
void ParseFile(State& st, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, "cannot open");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // Sources with CRLF line ends would otherwise have rows one character too wide.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }

  int legend[256];
  // -1 marks a character without a meaning; 0 cannot, being a valid value.
  for (int& v : legend) v = -1;
  bool any_legend = false, any_bitmap = false;
  int font = -1;
  Kind kind = Kind::None;

  // Reads h rows of exactly w legend characters after header line i.
  auto rows = [&](size_t& i, int w, int h, bool colours) {
    std::vector<uint8_t> pix;
    pix.reserve(static_cast<size_t>(w) * h);
    // Kept for the messages about the height, which point at the header, since i moves on with the
    // rows.
    const int header = static_cast<int>(i) + 1;
    for (int r = 0; r < h; ++r) {
      // i is the caller's loop index. It is left on the last row, so the loop's own increment goes
      // to the line after the bitmap; with h 0 it stays on the header.
      ++i;
      const int ln = static_cast<int>(i) + 1;
      if (i >= lines.size())
        Fail(At(file, header), "bitmap has " + std::to_string(r) + " rows, expected " +
                                   std::to_string(h) + " (end of file)");
      const std::string& row = lines[i];
      // A header word among the rows means the bitmap is too short. Testing for it before the
      // width gives that message instead of one about a row of the wrong length.
      const auto words = Words(row);
      if (!words.empty() &&
          (words[0] == "glyph" || words[0] == "image" || words[0] == "logo" || words[0] == "font"))
        Fail(At(file, header),
             "bitmap has " + std::to_string(r) + " rows, expected " + std::to_string(h));
      if (static_cast<int>(row.size()) != w)
        Fail(At(file, ln), "row has " + std::to_string(row.size()) + " characters, expected " +
                               std::to_string(w));
      for (size_t k = 0; k < row.size(); ++k) {
        // The cast matters where char is signed: a byte above 0x7F would give a negative index.
        const int v = legend[static_cast<uint8_t>(row[k])];
        if (v < 0)
          Fail(At(file, ln), std::string("character '") + row[k] + "' in column " +
                                 std::to_string(k + 1) + " is not in the legend");
        // The legend accepts 0..15 without knowing the kind of bitmap, so the narrower ranges are
        // applied here.
        const bool allowed = colours ? (v == 0 || v == 1 || v == 14 || v == 15) : v <= 1;
        if (!allowed)
          Fail(At(file, ln), std::string("character '") + row[k] + "' stands for " +
                                 std::to_string(v) + ", not allowed here (" +
                                 (colours ? "images use the colours 0, 1, 14 and 15" : "0 or 1") +
                                 ")");
        pix.push_back(static_cast<uint8_t>(v));
      }
    }
    // The next line must not be another row of the same bitmap.
    if (i + 1 < lines.size() && static_cast<int>(lines[i + 1].size()) == w && w > 0) {
      // A surplus row would otherwise be reported as an unknown line, far from the header that is
      // wrong. A comment of the same width is not mistaken for a row, because ';' cannot be in the
      // legend.
      const std::string& next = lines[i + 1];
      bool all_legend = true;
      for (char c : next) all_legend = all_legend && legend[static_cast<uint8_t>(c)] >= 0;
      if (all_legend && Words(next).size() == 1)
        Fail(At(file, header), "bitmap has more rows than its height " + std::to_string(h));
    }
    return pix;
  };

  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string where = At(file, static_cast<int>(i) + 1);
    const auto w = Words(line);
    if (w.empty() || w[0][0] == ';') continue;

    if (w[0] == "font") {
      int n = 0;
      if (w.size() != 3 || !ParseInt(w[1], 10, n) || n >= kFonts)
        Fail(where, "expected: font N NAME, N 0..3");
      // This also refuses a second font line in the same file.
      if (kind != Kind::None) Fail(where, "one font per file, before any bitmap");
      if (!st.font_source[n].empty())
        Fail(where, "font " + w[1] + " already defined in " + st.font_source[n]);
      font = n;
      kind = Kind::Font;
      st.font_source[n] = file;
      st.font_name[n] = w[2];
    } else if (w[0] == "legend") {
      // One character thus has the same meaning in the whole file.
      if (any_bitmap) Fail(where, "legend after the first bitmap");
      int v = 0;
      if (w.size() != 3 || w[1].size() != 1 || !ParseInt(w[2], 10, v) || v > 15)
        Fail(where, "expected: legend C VALUE");
      const uint8_t c = static_cast<uint8_t>(w[1][0]);
      if (c == ';') Fail(where, "';' starts comments and cannot be a legend character");
      if (legend[c] >= 0) Fail(where, std::string("character '") + w[1] + "' given twice");
      legend[c] = v;
      any_legend = true;
    } else if (w[0] == "glyph") {
      if (kind != Kind::Font) Fail(where, "glyph outside a font file (no font line)");
      if (!any_legend) Fail(where, "no legend before the first bitmap");
      int code = 0, gw = 0, gh = 0;
      if (w.size() < 4 || w[1].size() != 2 || !ParseInt(w[1], 16, code))
        Fail(where, "expected: glyph HEX W H [label], HEX two digits");
      if (!ParseInt(w[2], 10, gw) || !ParseInt(w[3], 10, gh)) Fail(where, "bad width or height");
      if (gw > kMaxGlyphW) Fail(where, "width " + w[2] + " > 16");
      if (gh > kMaxGlyphH) Fail(where, "height " + w[3] + " > 24");
      // Font 2, code 0x41 starts at 2 * 16384 + 65 * 64 = 36928.
      uint8_t* rec = st.fonts + font * kFontBytes + code * kGlyphBytes;
      // The mark in byte 15 is needed because a glyph of 0 by 0 is accepted, so its size cannot
      // tell whether the code was given.
      if (rec[15] != 0) Fail(where, "code " + w[1] + " given twice");
      any_bitmap = true;
      const auto pix = rows(i, gw, gh, false);
      rec[0] = static_cast<uint8_t>(gw);
      rec[2] = static_cast<uint8_t>(gh);
      rec[15] = 1;  // seen; cleared before output (reserved bytes are 0)
      for (int r = 0; r < gh; ++r) {
        // The leftmost pixel is bit 15 and the word is stored low byte first. A row of three
        // pixels, ink, clear, ink, gives 0xA000, stored as 00 A0. Row 23 ends in byte 63, the last
        // of the record.
        uint16_t word = 0;
        for (int k = 0; k < gw; ++k)
          if (pix[static_cast<size_t>(r) * gw + k]) word |= static_cast<uint16_t>(0x8000u >> k);
        rec[16 + 2 * r] = static_cast<uint8_t>(word & 0xFF);
        rec[17 + 2 * r] = static_cast<uint8_t>(word >> 8);
      }
    } else if (w[0] == "image" || w[0] == "logo") {
      if (kind == Kind::Font) Fail(where, "image in a font file");
      // Set for the logo as well, so that it can share a file with images.
      kind = Kind::Images;
      if (!any_legend) Fail(where, "no legend before the first bitmap");
      const bool logo = w[0] == "logo";
      int iw = 0, ih = 0;
      if (w.size() != (logo ? 7u : 4u) || !ParseInt(w[2], 10, iw) || !ParseInt(w[3], 10, ih))
        Fail(where, logo ? "expected: logo NAME W H X Y COLOUR" : "expected: image NAME W H");
      any_bitmap = true;
      if (logo) {
        int x = 0, y = 0, colour = 0;
        if (w[1] != "LOGO") Fail(where, "the logo is named LOGO");
        if (!st.logo_source.empty()) Fail(where, "LOGO already defined at " + st.logo_source);
        if (iw != kLogoW || ih != kLogoH)
          Fail(where, "LOGO is " + std::to_string(kLogoW) + " x " + std::to_string(kLogoH));
        if (!ParseInt(w[4], 10, x) || !ParseInt(w[5], 10, y) || !ParseInt(w[6], 10, colour) ||
            x > 255 || y > 255 || colour > 15)
          Fail(where, "bad logo position or colour");
        const auto pix = rows(i, iw, ih, false);
        st.logo_source = where;
        // The record starts with X, Y, the width in bytes (30), the height (85) and the colour; X
        // and Y were limited to 255 above to fit one byte.
        st.logo = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(iw / 8),
                   static_cast<uint8_t>(ih), static_cast<uint8_t>(colour)};
        for (int r = 0; r < ih; ++r)
          for (int b = 0; b < iw / 8; ++b) {
            // 8 pixels to a byte, the leftmost in bit 7.
            uint8_t byte = 0;
            for (int k = 0; k < 8; ++k)
              if (pix[static_cast<size_t>(r) * iw + 8 * b + k])
                byte |= static_cast<uint8_t>(0x80 >> k);
            st.logo.push_back(byte);
          }
      } else {
        const ImageSize* want = nullptr;
        for (const auto& s : kImages)
          if (w[1] == s.name) want = &s;
        if (!want) Fail(where, "unknown image " + w[1]);
        if (iw != want->w || ih != want->h)
          Fail(where, w[1] + " is " + std::to_string(want->w) + " x " + std::to_string(want->h));
        // Tested with count, since indexing the map would create the entry it looks for.
        if (st.images.count(w[1]))
          Fail(where, w[1] + " already defined at " + st.images[w[1]].source);
        const auto pix = rows(i, iw, ih, true);
        st.images[w[1]] = Image{where, pix};
      }
    } else {
      Fail(where, "unknown line '" + w[0] + "'");
    }
  }
  // A file with nothing but comments and legend lines is an error too, not an empty success.
  if (kind == Kind::None) Fail(file, "neither a font nor images");
}

// Planar cells of one image: byte k of a cell is plane k, bit 7 the leftmost.
std::vector<uint32_t> Cells(const std::vector<uint8_t>& pix, int w, int h) {
  std::vector<uint32_t> cells;
  for (int y = 0; y < h; ++y)
    for (int c = 0; c < w / 8; ++c) {
      // The colour's four bits go to the four bytes of the cell. Colour 14 in the leftmost pixel
      // sets planes 1 to 3 and gives 0x80808000; colour 1 in the rightmost gives 0x00000001.
      uint32_t cell = 0;
      for (int k = 0; k < 8; ++k) {
        const uint8_t v = pix[static_cast<size_t>(y) * w + 8 * c + k];
        for (int plane = 0; plane < 4; ++plane)
          if (v & (1 << plane)) cell |= (0x80u >> k) << (8 * plane);
      }
      cells.push_back(cell);
    }
  return cells;
}

// Checks that nothing is missing, builds the whole text in memory and writes it last, so an
// incomplete set of sources produces no file.
void Emit(State& st, const std::string& out_path) {
  for (int f = 0; f < kFonts; ++f)
    if (st.font_source[f].empty()) Fail("artc", "font " + std::to_string(f) + " is missing");
  for (const auto& s : kImages)
    if (!st.images.count(s.name)) Fail("artc", std::string("image ") + s.name + " is missing");
  if (st.logo.size() != static_cast<size_t>(kLogoBytes)) Fail("artc", "LOGO is missing");

  std::ostringstream o;
  o << "// Generated by tools/artc.cpp; edit the sources, not this file.\n// Sources:\n";
  for (const auto& s : st.sources) o << "//   " << s << "\n";
  o << "#include \"graphics/art.h\"\n\n";

  o << "const uint8_t FONTS[4 * kFontBytes] = {\n";
  char buf[64];
  for (int f = 0; f < kFonts; ++f) {
    o << "    // font " << f << " " << st.font_name[f] << " (" << st.font_source[f] << ")\n";
    // Codes without a glyph are written as well, as records of zeros, so that a code times 64
    // finds its record.
    for (int c = 0; c < 256; ++c) {
      uint8_t* rec = st.fonts + f * kFontBytes + c * kGlyphBytes;
      // Drops the mark ParseFile set to detect duplicates.
      rec[15] = 0;
      std::snprintf(buf, sizeof buf, "    // 0x%02X: %d x %d\n", c, rec[0], rec[2]);
      o << buf;
      for (int b = 0; b < kGlyphBytes; ++b) {
        if (b % 16 == 0) o << "    ";
        std::snprintf(buf, sizeof buf, "0x%02X,", rec[b]);
        o << buf << ((b % 16 == 15) ? "\n" : "");
      }
    }
  }
  o << "};\n";

  // Goes through the table rather than the map, so the order of the output does not depend on the
  // sources.
  for (const auto& s : kImages) {
    const Image& img = st.images[s.name];
    o << "\n// " << s.name << " (" << img.source << ")\n";
    o << "const uint32_t " << s.name << "[" << s.cells << "] = {\n";
    const auto cells = Cells(img.pix, s.w, s.h);
    for (size_t k = 0; k < cells.size(); ++k) {
      // One line of output holds one pixel row: 6 cells for an image 48 wide.
      if (k % static_cast<size_t>(s.w / 8) == 0) o << "    ";
      std::snprintf(buf, sizeof buf, "0x%08X,", cells[k]);
      o << buf << (((k + 1) % static_cast<size_t>(s.w / 8) == 0) ? "\n" : "");
    }
    o << "};\n";
  }

  o << "\n// LOGO (" << st.logo_source << ")\nconst uint8_t LOGO[kLogoBytes] = {\n";
  for (size_t k = 0; k < st.logo.size(); ++k) {
    // The 5 header bytes get a line of their own, then 30 bytes make one pixel row: lines start at
    // k 0, 5, 35, 65 and so on.
    if (k == 5 || (k > 5 && (k - 5) % 30 == 0)) o << "\n";
    if (k == 0 || k == 5 || (k > 5 && (k - 5) % 30 == 0)) o << "    ";
    std::snprintf(buf, sizeof buf, "0x%02X,", st.logo[k]);
    o << buf;
  }
  o << "\n};\n";

  // Written beside the output and renamed once complete, so the build does not find a half-written
  // file under the final name.
  const std::string tmp = out_path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << o.str();
    // Flushing here brings out write errors, such as a full disk, before the rename; the stream
    // itself closes at the end of this block.
    if (!out.flush()) Fail(tmp, "cannot write");
  }
  if (std::rename(tmp.c_str(), out_path.c_str()) != 0) Fail(out_path, "cannot write");
}

}  // namespace

// Returns 2 for wrong usage, while errors in the sources end with 1 through Fail. Sources are
// parsed in the order given, so of two definitions the later one is reported.
int main(int argc, char** argv) {
  std::string out;
  State st;
  for (int a = 1; a < argc; ++a) {
    // Without a value after it, -o is taken as a source name; out then stays empty unless an
    // earlier -o set it, and the usage text appears.
    if (std::strcmp(argv[a], "-o") == 0 && a + 1 < argc) {
      out = argv[++a];
    } else {
      st.sources.push_back(argv[a]);
    }
  }
  if (out.empty() || st.sources.empty()) {
    std::fprintf(stderr, "usage: artc -o OUT.cpp SOURCE.txt...\n");
    return 2;
  }
  // A failed run must not leave an old output that the build would take as
  // current.
  std::remove(out.c_str());
  for (const auto& s : st.sources) ParseFile(st, s);
  Emit(st, out);
  return 0;
}
