/*
 * Checks the message texts and their conversion from UTF-8 to the one-byte font codes, partly
 * while compiling and partly at run time. The static assertions settle which literals KAM accepts.
 * The letter table then gives the expected byte of each letter, and the same codes serve as the
 * list of allowed bytes when every text in kTables is scanned. Selected texts are compared byte
 * for byte, which also catches changes that the general scan would let through.
 */
#include "messages/texts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "messages/kamenicky.h"

namespace {

// Whether KAM accepts a literal: a rejected one is not a constant expression.
template <kam::Utf8 U>
concept Converts = requires {
  typename std::integral_constant<std::size_t, kam::Length(U)>;
};

// A refused literal makes the concept false instead of stopping the build, because the failing
// constant expression is a template argument inside the requires clause. That is what allows the
// negated checks below.
static_assert(Converts<"plain ASCII\r">);
static_assert(Converts<"Příliš žluťoučký kůň úpěl ďábelské ódy">);
static_assert(!Converts<"ô">);         // Slovak letter the fonts lack
static_assert(!Converts<"Ö">);         // German capital the fonts lack
static_assert(!Converts<"€ 5">);       // three-byte sequence
static_assert(!Converts<"😀">);         // four-byte sequence
// The lead byte announces two bytes, but the literal ends after the first.
static_assert(!Converts<"a\xC3">);     // truncated sequence
static_assert(!Converts<"\x80">);      // stray continuation byte
// A continuation byte lies between 0x80 and 0xBF; 0x41 is a plain letter A.
static_assert(!Converts<"\xC3\x41">);  // lead byte without continuation

// The codes of the Czech and German letters in the fonts, written out here
// apart from the converter's own table.
struct LetterCase {
  const char* converted;
  const char* utf8;
  unsigned char code;
};
// Each row holds the letter after conversion, the letter as UTF-8 for the failure message, and the
// code expected. A text that uses a letter absent from this table fails the byte scan further
// down, so a new letter needs a row here too.
const LetterCase kLetterCases[] = {
    {KAM("Č"), "Č", 0x80}, {KAM("ü"), "ü", 0x81}, {KAM("é"), "é", 0x82}, {KAM("ď"), "ď", 0x83},
    {KAM("ä"), "ä", 0x84}, {KAM("Ď"), "Ď", 0x85}, {KAM("Ť"), "Ť", 0x86}, {KAM("č"), "č", 0x87},
    {KAM("ě"), "ě", 0x88}, {KAM("Ě"), "Ě", 0x89}, {KAM("Í"), "Í", 0x8B}, {KAM("Ä"), "Ä", 0x8E},
    {KAM("Á"), "Á", 0x8F}, {KAM("É"), "É", 0x90}, {KAM("ž"), "ž", 0x91}, {KAM("Ž"), "Ž", 0x92},
    {KAM("ö"), "ö", 0x94}, {KAM("Ó"), "Ó", 0x95}, {KAM("ů"), "ů", 0x96}, {KAM("Ú"), "Ú", 0x97},
    {KAM("ý"), "ý", 0x98}, {KAM("Ü"), "Ü", 0x9A}, {KAM("Š"), "Š", 0x9B}, {KAM("Ý"), "Ý", 0x9D},
    {KAM("Ř"), "Ř", 0x9E}, {KAM("ť"), "ť", 0x9F}, {KAM("á"), "á", 0xA0}, {KAM("í"), "í", 0xA1},
    {KAM("ó"), "ó", 0xA2}, {KAM("ú"), "ú", 0xA3}, {KAM("ň"), "ň", 0xA4}, {KAM("Ň"), "Ň", 0xA5},
    {KAM("Ů"), "Ů", 0xA6}, {KAM("š"), "š", 0xA8}, {KAM("ř"), "ř", 0xA9},
};

std::set<unsigned char> LetterCodes() {
  std::set<unsigned char> codes;
  for (const LetterCase& c : kLetterCases) codes.insert(c.code);
  return codes;
}

TEST(Kamenicky, MapsEachLetterToItsOneByteCode) {
  for (const LetterCase& c : kLetterCases) {
    SCOPED_TRACE(c.utf8);
    // Comparing with a string of length one checks the length as well as the value: a letter
    // converted to two bytes fails even if the first is right.
    EXPECT_EQ(std::string(c.converted), std::string(1, static_cast<char>(c.code)));
  }
}

TEST(Kamenicky, KeepsAsciiAndCarriageReturnAndPlacesLettersAmongThem) {
  EXPECT_STREQ(KAM(" \r~\tA"), " \r~\tA");
  EXPECT_STREQ(KAM(""), "");
  // The expected literal is in two pieces because a hex escape takes every hex digit that follows
  // it, and the b after \x9E would become part of the number.
  EXPECT_STREQ(KAM("ař\rŘb"),
               "a\xA9\r\x9E"
               "b");
  // The two letters take four bytes in UTF-8, so a size of 3 shows that the storage is sized after
  // conversion.
  static_assert(sizeof(kam::kBytes<"čš">) == 3);  // two letters and the NUL
}

// A table of texts with the number of entries to visit. The count must not exceed the real size,
// or the loops read past the end; a smaller one leaves texts unchecked.
struct Table {
  const char* name;
  const char* const* texts;
  int count;
};
// ComErrMsg is a single pointer, so its address stands in for a table of one entry. The literal
// counts have to be kept in step with their tables by hand.
const Table kTables[] = {
    {"ComErrMsg", &ComErrMsg, 1},
    {"ErrMsg", ErrMsg, kErrMsgCount},
    {"WarnMsg", WarnMsg, kWarnMsgCount},
    {"HelpB1", HelpB1, 17},
    {"HelpB2", HelpB2, 18},
    {"HelpB5", HelpB5, 10},
    {"HelpB6", HelpB6, 2},
    {"HelpB7", HelpB7, 3},
    {"HelpB10", HelpB10, 12},
    {"HelpB11", HelpB11, 3},
    {"HelpJ4", HelpJ4, 1},
    {"HelpKK", HelpKK, 4},
    {"HelpP", HelpP, 59},
};

// A UTF-8 byte that slipped past the conversion, or a stray control code,
// would show as a wrong glyph or none.
TEST(Texts, EveryTextIsPresentAndHoldsOnlyDrawableBytes) {
  const std::set<unsigned char> letters = LetterCodes();
  for (const Table& t : kTables) {
    for (int i = 0; i < t.count; ++i) {
      SCOPED_TRACE(std::string(t.name) + "[" + std::to_string(i) + "]");
      // Ends the test on a null entry, since the loop below dereferences the pointer.
      ASSERT_NE(t.texts[i], nullptr);
      for (const char* p = t.texts[i]; *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        // Unconverted UTF-8 is caught by its lead byte: the two-byte letters in use start with
        // 0xC3 to 0xC5, and the highest code in the letter table is 0xA9.
        EXPECT_TRUE((b >= 0x20 && b <= 0x7E) || b == 0x0D || letters.count(b))
            << "byte 0x" << std::hex << int(b) << " at " << std::dec << (p - t.texts[i]);
      }
    }
  }
}

// Codes 10 to 19 must hold an empty string, not a null pointer. Entry 0 is left out here and
// compared in full in the next test.
TEST(Texts, ErrorCodesWithoutTextAreEmptyAndTheRestAreNot) {
  for (int code = 1; code < kErrMsgCount; ++code) {
    SCOPED_TRACE(code);
    if (code >= 10 && code <= 19)
      EXPECT_STREQ(ErrMsg[code], "");
    else
      EXPECT_STRNE(ErrMsg[code], "");
  }
}

struct ExactCase {
  const char* name;
  const char* text;
  std::string want;
};

// Blanks count: WarnMsg[0] has one before the carriage return and WarnMsg[1] has none. Expected
// texts are split after an escape wherever the next letter is a hex digit, as in \xA9 followed by
// "en".
TEST(Texts, SelectedTextsAreByteExact) {
  const ExactCase cases[] = {
      {"ComErrMsg", ComErrMsg, "Display is not refreshed."},
      {"ErrMsg[0]", ErrMsg[0], "ATTENTION, some data or axis position \rcan be changed"},
      {"ErrMsg[4]", ErrMsg[4], "ERROR 4: Cheeck sum error \r memory EPROM"},
      {"ErrMsg[5]", ErrMsg[5], "ERROR 6a: Watch dog"},
      {"ErrMsg[20]", ErrMsg[20], "ERROR 20: Communication with \r  I/O board "},
      {"ErrMsg[30]", ErrMsg[30], "ERROR 30: Program  (unexpected \r use of subpodprogram)"},
      {"ErrMsg[44]", ErrMsg[44], "ERROR 44:"},
      {"ErrMsg[50]", ErrMsg[50], "ERROR 50: Value passes over\r expected limits."},
      {"WarnMsg[0]", WarnMsg[0], "Power is off \rPush START and GO"},
      {"WarnMsg[1]", WarnMsg[1], "Power is off\rPush START and GO"},
      {"WarnMsg[22]", WarnMsg[22], "R94 is learning"},
      {"WarnMsg[26]", WarnMsg[26], "Corrections are on."},
      {"HelpB1[1]", HelpB1[1], "X0 = Stock removal +\r     security"},
      {"HelpB1[16]", HelpB1[16], "ZOFF = axi\xA0ln\xA1 posun v nule"},
      {"HelpB2[11]", HelpB2[11], "UVR = Increments in ends\r 0= both, 1= left, 2= right "},
      {"HelpB10[11]", HelpB10[11], "SPE1 = Transmission speed"},
      {"HelpJ4[0]", HelpJ4[0], "Position of dressing will be set."},
      {"HelpKK[3]", HelpKK[3], "DIAPR = Diameter of drawed circle\r      for dressing [km]"},
      {"HelpP[0]", HelpP[0], "P1 = BAD X"},
      {"HelpP[2]", HelpP[2], "P3 = Kp X (proporci\xA0ln\xA1 slo\x91ka)"},
      {"HelpP[9]", HelpP[9], "P10 = Kd Z (deriva\x87n\xA1 slo\x91ka)"},
      {"HelpP[15]", HelpP[15], "P16 = nula potenciometr\x96"},
      {"HelpP[17]", HelpP[17],
       "P18 = m\x88\xA9"
       "en\xA1 laserem"},
      {"HelpP[19]", HelpP[19],
       "P20 = min. pr\x96m\x88r kotou\x87"
       "e"},
      {"HelpP[24]", HelpP[24],
       "P25 = prodlevy v \xA3vrat\xA1"
       "ch"},
      {"HelpP[25]", HelpP[25], "P26 = "},
      {"HelpP[31]", HelpP[31],
       "P32 = brou\xA8"
       "en\xA1 pod \xA3hlem"},
      {"HelpP[32]", HelpP[32], "P33 = postupn\x98 z\xA0pich"},
      {"HelpP[34]", HelpP[34],
       "P35 = ot\xA0\x87ky kotou\x87"
       "e\r    0=ne, 1=in12, 2=dotaz"},
      {"HelpP[36]", HelpP[36],
       "P37 = s\x82riov\x98 p\xA9"
       "enos"},
      {"HelpP[38]", HelpP[38],
       "P39 = pod\x82ln\x82 vyjisk\xA9"
       "en\xA1"},
      {"HelpP[58]", HelpP[58], "P59 = "},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(c.text), c.want);
  }
}

// Where the two lines break is the message line's business (msg_test); here
// only that no text has a second carriage return, which would show as a
// glyph on its second line.
TEST(Texts, NoTextHasASecondCarriageReturn) {
  for (const Table& t : kTables)
    for (int i = 0; i < t.count; ++i) {
      const std::string text = t.texts[i];
      const std::size_t cr = text.find('\r');
      // The second search starts just behind the first carriage return, and is reached only when
      // there is one.
      EXPECT_TRUE(cr == std::string::npos || text.find('\r', cr + 1) == std::string::npos)
          << t.name << "[" << i << "]";
    }
}

}  // namespace
