/*
 * Feeds the number converters, the string helpers and the parameter formatter with known input and
 * compares the exact text they leave. The converters write into a guarded buffer, so a right text
 * with a write too far still fails. The prm2s tests work on the global rows PrmV, read back
 * directly or through PrmP, and each puts known text into the rows it relies on, so they do not
 * depend on the order in which they run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/format.h"
#include "ui/group_names.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A converter's output with a canary behind it: the text, and whether any
// byte past the documented 10 was touched.
struct Out {
  char buf[32];
  // The fill is not zero, so the end of the text has to be written by the converter itself.
  Out() { std::memset(buf, 0x5A, sizeof buf); }
  std::string str() const { return buf; }
  // Ten bytes hold nine characters and the terminator, which the longest case here, "-8388.608",
  // fills exactly.
  bool overran() const {
    for (size_t i = 10; i < sizeof buf; ++i)
      if (buf[i] != 0x5A) return true;
    return false;
  }
};

struct ConvCase {
  const char* what;
  void (*conv)(char*, const uint8_t*, uint8_t);
  Bytes field;
  // Added to the code of each character: with 0x80 the digit 7 (0x37) becomes 0xB7 and the minus
  // sign (0x2D) becomes 0xAD.
  uint8_t coffs;
  std::string want;
};

// Fields are read high byte first, and the signed ones in two's complement: FF FF F6 is -10, while
// d2s reads FF FF as 65535.
TEST(Converters, IntegerTextsOfTheFieldEncodings) {
  const ConvCase cases[] = {
      {"b2s 0", b2s, {0}, 0, "0"},
      {"b2s 255", b2s, {255}, 0, "255"},
      {"b2s 7 small set", b2s, {7}, 0x80, "\xB7"},
      {"c2s -128", c2s, {0x80}, 0, "-128"},
      {"c2s -1", c2s, {0xFF}, 0, "-1"},
      {"c2s 127", c2s, {0x7F}, 0, "127"},
      {"c2s 0", c2s, {0}, 0, "0"},
      {"c2s -128 small set", c2s, {0x80}, 0x80, "\xAD\xB1\xB2\xB8"},
      {"c2s -5 small set", c2s, {0xFB}, 0x80, "\xAD\xB5"},
      {"d2s 65535 is unsigned", d2s, {0xFF, 0xFF}, 0, "65535"},
      {"d2s high byte first", d2s, {0x01, 0x00}, 0, "256"},
      {"d2s 0", d2s, {0, 0}, 0, "0"},
      {"t2s most negative", t2s, {0x80, 0x00, 0x00}, 0, "-8388608"},
      {"t2s -1", t2s, {0xFF, 0xFF, 0xFF}, 0, "-1"},
      {"t2s 0", t2s, {0, 0, 0}, 0, "0"},
      {"t2s most positive", t2s, {0x7F, 0xFF, 0xFF}, 0, "8388607"},
      {"t2s -10 small set", t2s, {0xFF, 0xFF, 0xF6}, 0x80, "\xAD\xB1\xB0"},
  };
  for (const auto& c : cases) {
    Out o;
    c.conv(o.buf, c.field.data(), c.coffs);
    EXPECT_EQ(o.str(), c.want) << c.what;
    EXPECT_FALSE(o.overran()) << c.what;
  }
}

struct FixCase {
  Bytes field;
  uint8_t dp, coffs;
  std::string want;
};

// FF FA 24 is -1500, which three decimals turn into "-1.500". Small values are padded with zeros
// up to the units digit, so 5 gives "0.005", and with no decimals the point is left out as well.
TEST(Converters, FixedPointKeepsTheUnitsDigitAndEveryDecimal) {
  const FixCase cases[] = {
      {{0xFF, 0xFF, 0xFF}, 3, 0, "-0.001"},
      {{0x00, 0x03, 0xE8}, 3, 0, "1.000"},
      {{0, 0, 0}, 3, 0, "0.000"},
      {{0, 0, 5}, 3, 0, "0.005"},
      {{0xFF, 0xFA, 0x24}, 3, 0, "-1.500"},
      {{0x12, 0xD6, 0x87}, 3, 0, "1234.567"},
      {{0x80, 0x00, 0x00}, 3, 0, "-8388.608"},
      {{0x00, 0x21, 0xD4}, 4, 0, "0.8660"},
      {{0x00, 0x03, 0xE8}, 0, 0, "1000"},
      {{0, 0, 0}, 0, 0, "0"},
      {{0xFF, 0xFF, 0xFF}, 3, 0x80, "\xAD\xB0\xAE\xB0\xB0\xB1"},
  };
  for (const auto& c : cases) {
    Out o;
    // The offset comes before the number of decimals in this call, the reverse of their order in
    // FixCase.
    f2s(o.buf, c.field.data(), c.coffs, c.dp);
    EXPECT_EQ(o.str(), c.want) << c.want;
    EXPECT_FALSE(o.overran()) << c.want;
  }
}

// Seven digits are kept and the sign survives: 12345678 becomes 2345678 and prints as "2345.678".
// INT32_MIN is included because its magnitude does not fit in an int32_t.
TEST(Converters, IntegersBeyondSevenDigitsLoseTheirLeadingDigits) {
  const struct {
    int32_t v;
    uint8_t dp;
    std::string want;
  } cases[] = {
      {12345678, 3, "2345.678"},
      {10000000, 0, "0"},
      {10000000, 3, "0.000"},
      {INT32_MAX, 3, "7483.647"},
      {INT32_MIN, 3, "-7483.648"},
      {-1, 3, "-0.001"},
      {42, 9, "42"},  // no position carries the point: a plain integer
  };
  for (const auto& c : cases) {
    Out o;
    l2s(o.buf, c.v, 0, c.dp);
    EXPECT_EQ(o.str(), c.want) << c.v;
    EXPECT_FALSE(o.overran()) << c.v;
  }
}

// The result is the length of the copied part, without the stop character and the terminator:
// "FV=" gives 2. An empty source, or one that starts with the stop character, gives 0 and an empty
// text.
TEST(Strings, StrccpyStopsBeforeTheStopCharacterOrAtTheEnd) {
  const struct {
    const char* src;
    char stop;
    std::string want;
  } cases[] = {
      {"FV=", '=', "FV"},
      {"ZOFF=", '=', "ZOFF"},
      {"Push GO", '\r', "Push GO"},
      {"Power is off \rPush START and GO", '\r', "Power is off "},
      {"=x", '=', ""},
      {"", '=', ""},
  };
  for (const auto& c : cases) {
    char d[64];
    // Filled with a visible letter, so a missing terminator would lengthen the text and fail the
    // comparison.
    std::memset(d, 'Z', sizeof d);
    EXPECT_EQ(strccpy(d, c.src, c.stop), c.want.size()) << c.src;
    EXPECT_EQ(std::string(d), c.want) << c.src;
  }
}

TEST(Strings, CopyAndAppend) {
  char d[16];
  strcpy_(d, "SET");
  strcat_(d, " FV");
  strcat_(d, "");
  EXPECT_STREQ(d, "SET FV");
}

// prm2s: one record at a time, into a row whose previous text is known.
struct PrmCase {
  const char* what;
  uint8_t b;
  Bytes value;
  std::string want;  // text of the row afterwards ("old" = untouched)
};

// Code 5 prints a question mark and the number for a value it has no name for, whereas code 10
// leaves the row alone. In the code 10 cases a value 32 higher adds "PZ": 4 gives "P" and 36 gives
// "P PZ".
TEST(Prm2s, FormatCodesWriteTheirTextOrLeaveTheOldOne) {
  const std::string old = "old";
  const PrmCase cases[] = {
      {"0 no value", 0, {1, 2, 3}, old},
      {"1 unsigned byte", 1, {200}, "200"},
      {"2 unsigned word", 2, {0xFF, 0xFF}, "65535"},
      {"3 length", 3, {0xFF, 0xFF, 0xFF}, "-0.001"},
      {"4 signed byte", 4, {0x80}, "-128"},
      {"5 program 5", 5, {5}, "Pgm5"},
      {"5 TP", 5, {10}, "TP"},
      {"5 AB", 5, {13}, "AB"},
      {"5 empty step", 5, {14}, "----"},
      {"5 code without a name", 5, {11}, "?11"},
      {"5 code 15", 5, {15}, "?15"},
      {"5 code beyond the map", 5, {200}, "?200"},
      {"6 adjustable", 6, {0}, "adjustable"},
      {"6 quickly", 6, {7}, "quickly"},
      {"7 empty box", 7, {0}, "\xF0"},
      {"7 ticked box", 7, {1}, "\xF1"},
      {"8 mm", 8, {0}, "mm"},
      {"8 in", 8, {1}, "in"},
      {"9 HTPAD", 9, {0}, "HTPAD"},
      {"9 HDAPT", 9, {2}, "HDAPT"},
      {"10 P", 10, {4}, "P"},
      {"10 A", 10, {9}, "A"},
      {"10 Z TCHIN", 10, {18}, "Z TCHIN"},
      {"10 P TCHIN", 10, {19}, "P TCHIN"},
      {"10 P PZ", 10, {36}, "P PZ"},
      {"10 Z TCHIN PZ", 10, {50}, "Z TCHIN PZ"},
      {"10 W", 10, {65}, "W"},
      {"10 unknown type 7", 10, {7}, old},
      {"10 unknown type 0", 10, {0}, old},
      {"11 diameter", 11, {0x00, 0x03, 0xE8}, "1.000"},
      {"12 diameter", 12, {0xFF, 0xFA, 0x24}, "-1.500"},
      {"13 unknown code", 13, {1, 2, 3}, old},
      {"255 unknown code", 255, {1, 2, 3}, old},
  };
  for (const auto& c : cases) {
    // Every case starts from the same text. Otherwise a case that must leave the row untouched
    // would see the result of the one before it.
    std::strcpy(PrmV[9], old.c_str());
    // The record only points at the value bytes, so they have to outlive the prm2s call.
    const prm rec{9, c.b, 1, c.value.data()};
    prm2s(&rec, 1);
    EXPECT_EQ(std::string(PrmP[9]), c.want) << c.what;
  }
}

// Row 5 appears twice, with 1 and then 3, so the order of the records decides the result. The
// kNoRow record has a null value pointer and must be passed over without reading it.
TEST(Prm2s, WritesEachRecordIntoItsOwnRowAndTheLastOneWins) {
  const uint8_t a = 1, b = 2, c = 3;
  const prm tbl[] = {
      {kNoRow, 0, 0, nullptr},
      {5, 1, 0, &a},
      {2, 1, 0, &b},
      {5, 1, 0, &c},
  };
  std::strcpy(PrmV[0], "zero");
  std::strcpy(PrmV[1], "one");
  prm2s(tbl, 4);
  EXPECT_STREQ(PrmP[5], "3");
  EXPECT_STREQ(PrmP[2], "2");
  EXPECT_STREQ(PrmP[0], "zero");
  EXPECT_STREQ(PrmP[1], "one");
  // Only the first n records are converted.
  std::strcpy(PrmV[5], "kept");
  // Stopping before the fourth record leaves row 5 with the 1 from the second.
  prm2s(tbl, 3);
  EXPECT_STREQ(PrmP[5], "1");
}

// All three records carry a valid format and value, so the row number alone has to keep them out.
// Comparing the whole array finds a stray write in any row, even behind a terminator.
TEST(Prm2s, RowsPastTheValueTextsAreSkipped) {
  char before[kPrmRows][kPrmTextLen];
  for (int k = 0; k < kPrmRows; ++k) std::snprintf(PrmV[k], kPrmTextLen, "r%d", k);
  std::memcpy(before, PrmV, sizeof before);
  const uint8_t v = 9;
  const prm tbl[] = {{64, 1, 0, &v}, {200, 1, 0, &v}, {kNoRow, 1, 0, &v}};
  prm2s(tbl, 3);
  EXPECT_EQ(std::memcmp(before, PrmV, sizeof before), 0);
}

// The lists read the texts through PrmP, some screens straight from PrmV:
// a value written for row k is row k's text under both names, and no other
// row's.
TEST(Prm2s, EveryRowIsWrittenIntoItsOwnText) {
  for (int k = 0; k < kPrmRows; ++k) std::strcpy(PrmV[k], "-");
  for (int k = 0; k < kPrmRows; ++k) {
    // A different number for each row, so that a value landing in the wrong row is recognised.
    const uint8_t v = static_cast<uint8_t>(100 + k);
    const prm rec{static_cast<uint8_t>(k), 1, 0, &v};
    prm2s(&rec, 1);
  }
  // Checked only after all rows are written, so a later write that spills into an earlier row
  // shows.
  for (int k = 0; k < kPrmRows; ++k) {
    EXPECT_EQ(std::string(PrmV[k]), std::to_string(100 + k)) << "row " << k;
    // This compares addresses, not characters: both names must lead to the same storage.
    EXPECT_EQ(PrmP[k], PrmV[k]) << "row " << k;
  }
}

// The arguments are the table, its record count and an index; the result is the row number in that
// record. Index 0 is valid here but its record names no row, while 3 equals the count and is
// already outside.
TEST(PrmRow, NumbersPastTheTableSelectNoRow) {
  const prm tbl[] = {{kNoRow, 0, 0, nullptr}, {0, 3, 3, nullptr}, {4, 1, 0, nullptr}};
  EXPECT_EQ(PrmRow(tbl, 3, 0), kNoRow);
  EXPECT_EQ(PrmRow(tbl, 3, 1), 0);
  EXPECT_EQ(PrmRow(tbl, 3, 2), 4);
  EXPECT_EQ(PrmRow(tbl, 3, 3), kNoRow);
  EXPECT_EQ(PrmRow(tbl, 3, 255), kNoRow);
}

}  // namespace
