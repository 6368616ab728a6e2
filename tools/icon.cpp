// icon: the desktop icon, cut from the panel as the terminal draws it (no
// window): the selector switch with its pictograms, in the program's
// palette, as an SVG of one rectangle per run of a colour, so it scales
// with sharp pixels.
//
//   icon FILE.svg
#include <cstdio>
#include <string>

#include "graphics/draw.h"
#include "graphics/panel.h"

namespace {

// The square round the knob and the pictograms above it (screen pixels).
constexpr int kX = 462, kY = 178, kSize = 136;
// The knob points up, at the middle pictogram.
constexpr int kPosition = 2;

std::string Colour(int index) {
  char hex[16];
  // 6-bit values times 255/63, rounded, as the window shows them.
  auto c = [&](int k) {
    return static_cast<unsigned>((PALETTE[3 * index + k] & 63) * 255 + 31) / 63;
  };
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c(0), c(1), c(2));
  return hex;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: icon FILE.svg\n", stderr);
    return 2;
  }
  if (InitGraph() != 0) {
    std::fprintf(stderr, "icon: %s\n", GraphError());
    return 1;
  }
  DispPnl(0, 0, 0, 0, kPosition);
  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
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
