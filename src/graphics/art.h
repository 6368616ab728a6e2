// The program's art, compiled from the text sources under assets/: the four
// fonts, the panel's key and switch images and the logo record.
#pragma once
#include <cstdint>

// Four fonts of 256 glyph records (64 bytes each), in the order SYSTEM,
// SMALL, LARGE, SYMBOL.
//
//   offset size  field
//   0      2     width, little-endian, 0..16 (columns drawn and x advance)
//   2      2     height, little-endian, 0..24 (rows drawn from the cell top)
//   4      12    reserved, 0
//   16     48    24 row words, little-endian; bit 15 is column 0
constexpr int kFontBytes = 16384;
constexpr int kGlyphBytes = 64;
extern const uint8_t FONTS[4 * kFontBytes];

// Panel images as planar cells (byte k = plane k, bit 7 the leftmost pixel),
// row by row, left to right.
constexpr int kKeyCells = 6 * 49;      // 48 x 49 pixels
constexpr int kPlateCells = 20 * 136;  // 160 x 136
constexpr int kKnobCells = 10 * 29;    // 80 x 29
extern const uint32_t F1Key[kKeyCells], F2Key[kKeyCells], F3Key[kKeyCells], F4Key[kKeyCells];
extern const uint32_t F1KeyP[kKeyCells], F2KeyP[kKeyCells], F3KeyP[kKeyCells], F4KeyP[kKeyCells];
extern const uint32_t FnSw[kPlateCells];
// Knob for switch positions 0..4, and for the two positions past the plate's
// last dot (5 and 6), which the selector can also reach.
extern const uint32_t FnSwA[kKnobCells], FnSwB[kKnobCells], FnSwC[kKnobCells], FnSwD[kKnobCells],
    FnSwE[kKnobCells], FnSwP5[kKnobCells], FnSwP6[kKnobCells];

// Logo record: x in units of 8 pixels, y, then width in bytes (30), height
// (85), colour, and height rows of width bytes, bit 7 the leftmost pixel.
constexpr int kLogoBytes = 2555;
extern const uint8_t LOGO[kLogoBytes];
