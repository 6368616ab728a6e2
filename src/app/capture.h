// F5: the display window and its black ring saved as a 16-colour BMP file,
// "SCR_xx.BMP" named by the mode code, read back from the visible screen.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kBmpFileBytes = 40790;
constexpr int kCaptureW = 328, kCaptureH = 248;  // screen x 12..339, y 116..363

// The captured area's colour indices, row by row from the top: the pixels
// the file holds, for anyone else who shows the display.
void CaptureIndices(uint8_t* out);

// Builds the file image of the visible screen into out (kBmpFileBytes).
void BuildBMP(uint8_t* out);
// Writes it to SCR_%02X.BMP of DATA3.REZIM in the terminal's folder and
// says so on stderr and in the window's title; a file that cannot be
// written is skipped (the same two places say that).
void SaveBMP();
// At start-up: the temporary files of captures that were cut short go.
void RemoveBmpLeftovers();
