// Value formatting: the records' 1-, 2- and 3-byte numbers turned into
// display text (b2s .. l2s), three small string helpers, and prm2s, which
// writes the value text of every described parameter into PrmV by list row.
// Integer arithmetic only, no allocation: these run for every visible value
// in every frame. The loaders ldd/ldt live with the records (link/records.h).
//
// `coffs` is added (mod 256) to every character a converter writes: 0 gives
// the ordinary digits, signs and point, 0x80 the fonts' second, smaller set.
// No converter writes more than 10 bytes including the terminator.
#pragma once
#include <cstdint>

// Parameter descriptor: where a controller parameter stands in a list and
// how its value is shown. Descriptor tables are indexed by the controller's
// parameter number (DATA3.PARAMETR).
struct prm {
  uint8_t n;         // list row; kNoRow = the number has no row here
  uint8_t b;         // format code, see prm2s
  uint8_t m;         // hand-wheel multiplier: 0 none, 1 10x, 2 20x, 3 100x
  const uint8_t* p;  // value field inside DATA1..DATA6; unused when b is 0
};

constexpr uint8_t kNoRow = 255;
constexpr int kPrmRows = 64;     // value texts, one per list row
constexpr int kPrmTextLen = 16;  // 15 characters and the terminator

// Value texts by list row. Only prm2s writes them; they are never cleared,
// so a row keeps its last text until a table writes that row again.
extern char PrmV[kPrmRows][kPrmTextLen];
extern char* const PrmP[kPrmRows];

void b2s(char* s, const uint8_t* b, uint8_t coffs);  // unsigned byte
void c2s(char* s, const uint8_t* c, uint8_t coffs);  // signed byte
void d2s(char* s, const uint8_t* d, uint8_t coffs);  // 2 bytes, unsigned, high first
void t2s(char* s, const uint8_t* t, uint8_t coffs);  // 3 bytes, signed, high first
// 3-byte signed field with dp decimals: leading zeros suppressed down to the
// units digit, all dp decimals written; dp 0 gives a plain integer.
void f2s(char* s, const uint8_t* f, uint8_t coffs, uint8_t dp);
// The same for an integer; only its seven least significant digits are shown.
void l2s(char* s, int32_t l, uint8_t coffs, uint8_t dp);

// Copies src into dst up to, not including, the first c or the end of src,
// terminates dst and returns the count copied (8-bit). dst must hold it.
uint8_t strccpy(char* dst, const char* src, char c);
void strcpy_(char* dst, const char* src);
void strcat_(char* dst, const char* src);

// Writes the value texts of the first n records of tbl into PrmP, each into
// the entry of its own row; when several name a row, the last one wins.
// Format codes:
//   0      nothing (separators, parameters without a value)
//   1      unsigned byte          2  unsigned 2 bytes     4  signed byte
//   3, 11, 12  3-byte signed with 3 decimals (11 and 12 are the circle
//          diameters of the concave/convex program)
//   5      byte: a group-step program code, named through PrmTblB10B and
//          PrmListB10B; a code without a name shows "?" and its number
//   6      byte: "adjustable" if 0, "quickly" otherwise (TxtB10)
//   7      byte: the small font's check box, 0xF0 empty if 0, 0xF1 ticked
//   8      byte: "mm" if 0, "in" otherwise
//   9      byte: "HTPAD" if 0, "HDAPT" otherwise
//   10     byte: program type 4 "P", 9 "A", 18 "Z TCHIN", 19 "P TCHIN",
//          36 "P PZ", 50 "Z TCHIN PZ", 65 "W"; other types leave the text
//   13..   nothing
// A record whose row is kPrmRows or more has no value text and is skipped.
void prm2s(const prm* tbl, uint8_t n);
// The name of program type code v (format 10), null for a code without one.
const char* ProgramType(uint8_t v);

// The list row that parameter number `index` selects in a descriptor table
// of `count` records; kNoRow for a number at or past the table's end, so a
// number from the wire never reads past a table.
uint8_t PrmRow(const prm* tbl, uint8_t count, uint8_t index);
