// Interim art in the real formats (all blank) until the art sources land.
#include "graphics/art.h"

const uint8_t FONTS[4 * kFontBytes] = {};
const uint32_t F1Key[kKeyCells] = {}, F2Key[kKeyCells] = {}, F3Key[kKeyCells] = {},
               F4Key[kKeyCells] = {};
const uint32_t F1KeyP[kKeyCells] = {}, F2KeyP[kKeyCells] = {}, F3KeyP[kKeyCells] = {},
               F4KeyP[kKeyCells] = {};
const uint32_t FnSw[kPlateCells] = {};
const uint32_t FnSwA[kKnobCells] = {}, FnSwB[kKnobCells] = {}, FnSwC[kKnobCells] = {},
               FnSwD[kKnobCells] = {}, FnSwE[kKnobCells] = {}, FnSwP5[kKnobCells] = {},
               FnSwP6[kKnobCells] = {};
const uint8_t LOGO[kLogoBytes] = {2, 59, 30, 85, 2};
