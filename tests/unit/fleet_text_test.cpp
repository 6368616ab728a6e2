// The terminal's texts in UTF-8: Kamenický bytes of the message tables, the
// join of a two-line text, and the old LCD's character set.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "fleet/text.h"
#include "messages/kamenicky.h"
#include "messages/texts.h"

namespace {

struct KamCase {
  std::string bytes;
  std::string utf8;
};

// Every letter of the fonts at its code, as the small font's glyphs name
// them (assets/fonts/small.txt), pinned by hand: a letter moved to another
// code in the converter's table shows here, both ways.
TEST(FleetText, EveryLetterOfTheFontsAtItsCode) {
  const KamCase cases[] = {
      {"\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8B\x8E\x8F", "ČüéďäĎŤčěĚÍÄÁ"},
      {"\x90\x91\x92\x94\x95\x96\x97\x98\x9A\x9B\x9D\x9E\x9F", "ÉžŽöÓůÚýÜŠÝŘť"},
      {"\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA8\xA9", "áíóúňŇŮšř"},
  };
  for (const KamCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(kam::ToUtf8(c.bytes), c.utf8);
  }
  EXPECT_STREQ(KAM("ČüéďäĎŤčěĚÍÄÁ"), cases[0].bytes.c_str());
  EXPECT_STREQ(KAM("ÉžŽöÓůÚýÜŠÝŘť"), cases[1].bytes.c_str());
  EXPECT_STREQ(KAM("áíóúňŇŮšř"), cases[2].bytes.c_str());
  EXPECT_EQ(std::size(kam::kLetters), 35u) << "no letter beyond the fonts'";
}

TEST(FleetText, KamenickyBytes) {
  const KamCase cases[] = {
      {"plain ASCII 0-9 ~", "plain ASCII 0-9 ~"},
      {KAM("ZOFF = axiální posun v nule"), "ZOFF = axiální posun v nule"},
      {KAM("P3 = Kp X (proporciální složka)"), "P3 = Kp X (proporciální složka)"},
      {KAM("ČŘŽŠĎŤŇÚŮÝÁÉÍÓĚÄÜäöü"), "ČŘŽŠĎŤŇÚŮÝÁÉÍÓĚÄÜäöü"},
      {"\xAA|\xFF|\x8A", "\uFFFD|\uFFFD|\uFFFD"},  // codes without a letter
      {"a\x01\x1B"
       "b\tc",
       "abc"},  // control bytes dropped
  };
  for (const KamCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(kam::ToUtf8(c.bytes), c.utf8);
  }
}

TEST(FleetText, TwoLineTextsBecomeOneLine) {
  const KamCase cases[] = {
      {"Power is off \rPush START and GO", "Power is off Push START and GO"},
      {"ERROR 29: Wrong table state\r (zstav=..)", "ERROR 29: Wrong table state (zstav=..)"},
      {"X0 = Stock removal +\r     security", "X0 = Stock removal + security"},
      {KAM("P35 = otáčky kotouče\r    0=ne, 1=in12, 2=dotaz"),
       "P35 = otáčky kotouče 0=ne, 1=in12, 2=dotaz"},
      {"one line  ", "one line"},
      {"first\r", "first"},
      {"\rsecond", "second"},
      {"a\rb\rc", "a b c"},
      {"", ""},
  };
  for (const KamCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(MessageLine(c.bytes.c_str()), c.utf8);
  }
}

// Every text the message line can show has a clean UTF-8 form: no letter
// of the tables is missing from the converter.
TEST(FleetText, EveryMessageAndHelpTextConvertsWithoutAReplacement) {
  std::vector<const char*> all = {ComErrMsg};
  all.insert(all.end(), ErrMsg, ErrMsg + kErrMsgCount);
  all.insert(all.end(), WarnMsg, WarnMsg + kWarnMsgCount);
  for (const auto& table :
       {HelpTable{HelpB1, 17}, HelpTable{HelpB2, 18}, HelpTable{HelpB5, 10}, HelpTable{HelpB6, 2},
        HelpTable{HelpB7, 3}, HelpTable{HelpB10, 12}, HelpTable{HelpB11, 3}, HelpTable{HelpJ4, 1},
        HelpTable{HelpKK, 4}, HelpTable{HelpP, 59}})
    all.insert(all.end(), table.texts, table.texts + table.count);
  for (const char* text : all) {
    const std::string line = MessageLine(text);
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find("\uFFFD"), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
  }
}

struct LcdCase {
  std::string bytes;
  std::string utf8;
};

TEST(FleetText, LcdLinesInTheLcdsCharacters) {
  const LcdCase cases[] = {
      {"MANUAL X0.300   ", "MANUAL X0.300"},
      {"\x5C"
       "100 \x7E\x7F",
       "\u00A5100 \u2192\u2190"},       // yen and arrows, as the LCD shows
      {std::string("A\0B", 3), "A B"},  // no glyph: a blank cell
      {"\x80\xE1"
       "C\x1F",
       "  C"},  // upper half: blanks too
      {std::string(16, '\0'), ""},
  };
  for (const LcdCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(LcdLine(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
              c.utf8);
  }
}

}  // namespace
