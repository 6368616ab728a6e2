// icon: the desktop icon, cut from the panel as the terminal draws it (no
// window): the selector switch with its pictograms, in the program's
// palette, as an SVG of one rectangle per run of a colour, so it scales
// with sharp pixels; or, for Windows, as an .ico with the cut at its own
// size and reduced to the sizes Windows shows (each pixel the mean of the
// panel pixels it covers).
//
//   icon FILE.svg | FILE.ico
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/draw.h"
#include "graphics/panel.h"

namespace {

// The square round the knob and the pictograms above it (screen pixels).
constexpr int kX = 462, kY = 178, kSize = 136;
// The knob points up, at the middle pictogram.
constexpr int kPosition = 2;

// The palette's 8-bit value of component k (0 red, 1 green, 2 blue) of a
// colour index: 6-bit values times 255/63, rounded, as the window shows them.
unsigned Component(int index, int k) {
  return static_cast<unsigned>((PALETTE[3 * index + k] & 63) * 255 + 31) / 63;
}

void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One icon image of `size` pixels: a 32-bit bitmap, bottom row first, twice
// as high as it is wide for its (empty) transparency mask.
std::vector<uint8_t> IconImage(int size) {
  std::vector<uint8_t> img;
  const unsigned mask_row = static_cast<unsigned>((size + 31) / 32 * 4);
  Put32(img, 40);
  Put32(img, static_cast<unsigned>(size));
  Put32(img, static_cast<unsigned>(2 * size));
  Put16(img, 1);
  Put16(img, 32);
  Put32(img, 0);
  Put32(img, static_cast<unsigned>(size * size * 4) + mask_row * static_cast<unsigned>(size));
  for (int i = 0; i < 4; ++i) Put32(img, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const int x0 = x * kSize / size, x1 = std::max(x0 + 1, (x + 1) * kSize / size);
      const int y0 = y * kSize / size, y1 = std::max(y0 + 1, (y + 1) * kSize / size);
      unsigned sum[3] = {0, 0, 0}, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx, ++n) {
          const int c = static_cast<unsigned char>(GetPixel(kX + sx, kY + sy));
          for (int k = 0; k < 3; ++k) sum[k] += Component(c, k);
        }
      for (int k = 2; k >= 0; --k) img.push_back(static_cast<uint8_t>((sum[k] + n / 2) / n));
      img.push_back(255);
    }
  }
  img.insert(img.end(), mask_row * static_cast<size_t>(size), 0);
  return img;
}

bool WriteIco(std::FILE* f) {
  const int sizes[] = {16, 24, 32, 48, 64, kSize};
  const unsigned count = sizeof sizes / sizeof sizes[0];
  std::vector<uint8_t> head, body;
  Put16(head, 0);
  Put16(head, 1);  // an icon
  Put16(head, count);
  unsigned offset = 6 + 16 * count;
  for (const int size : sizes) {
    const std::vector<uint8_t> img = IconImage(size);
    head.push_back(static_cast<uint8_t>(size));
    head.push_back(static_cast<uint8_t>(size));
    head.push_back(0);  // no palette
    head.push_back(0);
    Put16(head, 1);
    Put16(head, 32);
    Put32(head, static_cast<unsigned>(img.size()));
    Put32(head, offset);
    offset += static_cast<unsigned>(img.size());
    body.insert(body.end(), img.begin(), img.end());
  }
  return std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
         std::fwrite(body.data(), 1, body.size(), f) == body.size();
}

std::string Colour(int index) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", Component(index, 0), Component(index, 1),
                Component(index, 2));
  return hex;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: icon FILE.svg | FILE.ico\n", stderr);
    return 2;
  }
  if (InitGraph() != 0) {
    std::fprintf(stderr, "icon: %s\n", GraphError());
    return 1;
  }
  DispPnl(0, 0, 0, 0, kPosition);
  const std::string out = argv[1];
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  if (out.size() > 4 && out.compare(out.size() - 4, 4, ".ico") == 0) {
    const bool written = WriteIco(f);
    CloseGraph();
    return std::fclose(f) == 0 && written ? 0 : 1;
  }
  std::fprintf(f,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
               "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
               kSize, kSize, kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    int x = 0;
    while (x < kSize) {
      const int c = static_cast<unsigned char>(GetPixel(kX + x, kY + y));
      int run = 1;
      while (x + run < kSize && static_cast<unsigned char>(GetPixel(kX + x + run, kY + y)) == c)
        ++run;
      std::fprintf(f, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"%s\"/>\n", x, y,
                   run, Colour(c).c_str());
      x += run;
    }
  }
  std::fputs("</svg>\n", f);
  CloseGraph();
  return std::fclose(f) == 0 ? 0 : 1;
}
