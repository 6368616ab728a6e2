// The terminal's texts in UTF-8: Kamenický bytes of the message tables, the
// join of a two-line text, and the old LCD's character set.
#include <gtest/gtest.h>

#include <string>

#include "fleet/text.h"
#include "messages/kamenicky.h"
#include "messages/texts.h"

namespace {

// UTF-8 of one code point, written out independently of the converter.
std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(FleetText, EveryLetterOfTheFontsComesBackAsItself) {
  for (const kam::Letter& l : kam::kLetters) {
    SCOPED_TRACE(static_cast<int>(l.code));
    const char byte[] = {static_cast<char>(l.code)};
    EXPECT_EQ(kam::ToUtf8(std::string_view(byte, 1)), Utf8(l.letter));
  }
}

struct KamCase {
  std::string bytes;
  std::string utf8;
};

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
