// The parameter list: a sunken box of labelled values with the selected row
// highlighted, scrolled so that row stays in view, with a scroll track and a
// thumb when the rows do not all fit. The first-visible-row variables of the
// screens' scrolling lists live here, beside the widget that moves them.
#pragma once
#include <cstdint>

// First visible row of each scrolling list, kept between frames and across
// screen changes. All start at 0; InitScr resets all but B5Pos.
extern uint8_t PPos;         // machine parameters
extern uint8_t PgmListCPos;  // set-up menu
extern uint8_t B1Pos;        // plunge program, parameter view
extern uint8_t B2Pos;        // longitudinal program
extern uint8_t D1Pos;        // plunge program, running view
extern uint8_t B10APos;      // group grinding steps
extern uint8_t B10BPos;      // group grinding program choice
extern uint8_t B5Pos;        // position program

// Box at (x, y), w wide, h rows visible, n rows; labels ltxt and values rtxt
// by row (either may be null, as may any entry). sel is the highlighted
// row, n or more for none; hlt non-zero draws the highlight of a value being
// changed (yellow bar, red text) instead of the blue bar with white text.
// pos is the list's first-visible-row variable; it is read and moved only
// when n > h, and a null pos then scrolls from row 0 without keeping it.
void List(unsigned x, uint8_t y, unsigned w, uint8_t h, const char* const* ltxt,
          const char* const* rtxt, uint8_t n, uint8_t sel, uint8_t* pos, uint8_t hlt);
