/*
 * Encodes through libpng's simplified API in two passes, one to measure and one to write into the
 * string.
 */
#include "fleet/png.h"

#include <png.h>

#include <vector>

std::string EncodePng(const uint8_t* indices, int w, int h, const uint8_t palette[48]) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  uint8_t colormap[48];
  // Six bits widen to eight: 40 becomes 160, 63 becomes 252.
  for (int i = 0; i < 48; ++i) colormap[i] = static_cast<uint8_t>((palette[i] & 63) << 2);
  std::vector<uint8_t> rows(indices, indices + static_cast<size_t>(w) * h);
  // Every index must stay below colormap_entries.
  for (uint8_t& p : rows) p &= 0x0F;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), w, colormap)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), w, colormap)) {
    png_image_free(&image);
    return {};
  }
  out.resize(size);
  return out;
}
