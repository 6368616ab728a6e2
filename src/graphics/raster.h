// Raster routines of the video back end: each sets exactly its pixels in the
// off-screen frame, addressed as the original adapter addressed them.
#pragma once
#include <cstdint>

void PutPixel_(unsigned x, unsigned y, char color);
void VLine_(unsigned x, unsigned ys, unsigned ye, char color);
void HLine_(unsigned xs, unsigned xe, unsigned y, char color);
void DVLine_(unsigned x, unsigned ys, unsigned ye, uint8_t phase, char color);
void DHLine_(unsigned xs, unsigned xe, unsigned y, uint8_t phase, char color);
void Line_(unsigned xs, unsigned ys, unsigned xe, unsigned ye, char color);
void FillWin_(unsigned left, unsigned top, unsigned right, unsigned bottom, char color);
