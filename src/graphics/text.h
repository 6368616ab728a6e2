// Text in the four bitmap fonts, drawn into the frame from its top-left
// corner with a transparent background. Strings are Kamenický bytes ending
// in 0; at most 256 characters of one are drawn or measured.
#pragma once
#include <cstdint>

enum FontNo : char { SYSTEM = 0, SMALL = 1, LARGE = 2, SYMBOL = 3 };

// The four fonts, one after the other in the order of their numbers: the
// program's FONTS (tests put fixture fonts here).
extern const uint8_t* FontBase;

// The font a number selects; numbers other than 1..3 mean SYSTEM.
const uint8_t* FontAddr(char font);

unsigned Char(unsigned x, uint8_t y, char c, char font, char color);
unsigned Text(unsigned x, uint8_t y, const char* str, char font, char color);
unsigned GetTextWidth(const char* str, char font);
unsigned GetTextHeight(const char* str, char font);
uint8_t GetCharWidth(char c, char font);
uint8_t GetCharHeight(char c, char font);

// The same glyphs into a picture of one colour index a pixel outside video
// memory (the window's bands and pages beside the display), clipped at the
// picture's edges, transparent, at most 256 characters. Returns the x after
// the text.
struct Canvas {
  uint8_t* px = nullptr;
  int w = 0, h = 0;  // the row length is w
};
int CanvasText(const Canvas& c, int x, int y, const char* str, char font, uint8_t color);

// Back end: glyph with an optional background (negative = transparent).
unsigned Char_(unsigned x, uint8_t y, char c, const uint8_t* font, char color, int background);
