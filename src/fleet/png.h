// The captured area as a PNG file: 16-colour palette image of colour
// indices, the palette scaled as the F5 file scales it (6-bit values times
// 4), so the picture and the capture agree pixel for pixel and colour for
// colour.
#pragma once
#include <cstdint>
#include <string>

// `indices`: w x h colour indices (low four bits), row by row from the top.
// Empty on failure.
std::string EncodePng(const uint8_t* indices, int w, int h, const uint8_t palette[48]);
