// The set-up screen: the menu entry highlighted from PROGRAM, the badge,
// summary line, soft keys and hand wheel of each entry, and the machine
// parameter list with its values from DATA2.EEPROM, its scrolling and the
// Czech help text of the selected parameter. One golden frame of the menu.
#include <cstring>
#include <string>

#include "graphics/draw.h"
#include "layout.h"
#include "messages/msg.h"
#include "screens/screens.h"
#include "screens/setup.h"
#include "screens_fixture.h"
#include "ui/format.h"
#include "ui/list.h"

namespace {

using scr::Drawn;
using scr::Keys;
using scr::kMessage;
using scr::LabelsAre;
using scr::Put3;
using scr::Rect;
using scr::SameIn;
using scr::Snapshot;

constexpr uint8_t kNone = kNoRow;

// The background with one widget on it.
Snapshot On(const std::function<void()>& draw) {
  return Drawn([&] {
    ScrBkgr();
    draw();
  });
}
const Snapshot& Plain() {
  static const Snapshot plain = Drawn(ScrBkgr);
  return plain;
}

// Regions of the screen's elements.
constexpr Rect kBadge{60, 10, 104, 54};
constexpr Rect kInfo{25, 178, 261, 194};
constexpr Rect kMenu{25, 63, 261, 63 + 13 * 8 + 3};
constexpr Rect kParams{25, 63, 145, 63 + 13 * 9 + 3};
constexpr Rect kRestWheel{8, 64, 22, 85};    // HWPos 5
constexpr Rect kDialWheel{8, 172, 22, 193};  // HWPos 6

class Setup : public scr::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    PPos = 0;
    PgmListCPos = 0;
    DATA3.REZIM = 3;
  }
};

TEST_F(Setup, MenuHighlightsThePickedEntryAndScrollsOnlyToReachIt) {
  // In this order: the list scrolls down to row 13, keeps its place where
  // nothing is picked, and ends with its last eight rows.
  const struct {
    uint8_t program, row;
  } cases[] = {
      {0, 0},   {3, 3},      {9, 9},      {10, 10},     {11, 11},     {12, 12},
      {13, 13}, {14, kNone}, {3, 3},      {15, 14},     {16, 15},     {17, kNone},
      {21, 16}, {22, 17},    {23, 18},    {24, kNone},  {29, kNone},  {30, 20},
      {31, 20}, {32, 21},    {33, kNone}, {128, kNone}, {255, kNone},
  };
  for (const auto& c : cases) {
    DATA3.PROGRAM = c.program;
    uint8_t first = PgmListCPos;
    const Snapshot want =
        On([&] { List(25, 63, 236, 8, PgmListC, nullptr, kPgmListCCount, c.row, &first, 0); });
    EXPECT_TRUE(SameIn(Shot(ScrC), want, kMenu)) << "PROGRAM " << int(c.program);
    EXPECT_EQ(PgmListCPos, first) << "PROGRAM " << int(c.program);
  }
  EXPECT_EQ(PgmListCPos, 14) << "Parameters, the last row, shows rows 14 to 21";

  // A value being set never turns the menu's bar yellow.
  DATA3.PROGRAM = 30;
  DATA3.TLAC = 0x01;
  uint8_t first = PgmListCPos;
  EXPECT_TRUE(SameIn(
      Shot(ScrC),
      On([&] { List(25, 63, 236, 8, PgmListC, nullptr, kPgmListCCount, 20, &first, 0); }), kMenu));
}

struct EntryCase {
  uint8_t program, typ_pgm, bity, errod, parametr, tlac;
  int32_t var;
  const char* badge;    // nullptr: no badge
  const char* summary;  // nullptr: no summary line
};

TEST_F(Setup, BadgeAndSummaryOfThePickedEntry) {
  Put3(DATA1.FV, 12345);
  DATA1.F1[0] = 0xFF;
  DATA1.F1[1] = 0xFF;
  DATA1.F2[0] = 0x80;
  DATA1.F2[1] = 0x05;
  const EntryCase cases[] = {
      {3, 4, 0, 0, 0, 0, 0, "P3", "Plunge grinding  FV = 12.345"},
      {3, 4, 0, 109, 0, 0, 0, "P3", "Plunge grinding"},  // "No program": no value
      {3, 4, 0, 108, 0, 0, 0, "P3", "Plunge grinding  FV = 12.345"},
      {3, 0x21, 2, 0, 0, 0, 0, " 3", "Longitudinale  FV = 12.345"},  // bit 0 wins
      {5, 36, 2, 0, 0, 0, 0, "P5", "Successively  FV = 12.345"},
      {5, 36, 0, 0, 0, 0, 0, "P5", "Plunge grinding  FV = 12.345"},
      {7, 0x20, 0xFD, 0, 0, 0, 0, " 7", "Plunge grinding  FV = 12.345"},
      {0, 9, 0, 0, 0, 0, 0, "A0", "Longitudinale  FV = 12.345"},
      {1, 18, 2, 0, 0, 0, 0, "#1", "Plunge grinding  FV = 12.345"},
      {2, 19, 0, 0, 0, 0, 0, "#2", "Longitudinale  FV = 12.345"},
      {4, 50, 2, 0, 0, 0, 0, "#4", "Successively  FV = 12.345"},
      {9, 65, 0, 0, 0, 0, 0, "W9", "Longitudinale  FV = 12.345"},
      {8, 255, 0, 0, 0, 0, 0, " 8", "Longitudinale  FV = 12.345"},
      // The second bytes of F1 and F2 as signed bytes; all of F1 unsigned.
      {10, 0, 0, 0, 0, 0, 0, "A", "Longitudinale  INCL = -1  INCP = 5"},
      {11, 0, 0, 0, 0, 0, 0, "P", "Plunge grinding  SPEED = 65535"},
      {12, 0, 0, 0, 0, 0, 0, "K/K", "Koonkav/Konvex grinding"},
      {13, 0, 0, 0, 0, 0, 0, "G", nullptr},
      {15, 0, 0, 0, 0, 0, 0, "d", nullptr},
      {16, 0, 0, 0, 0, 0, 0,
       "D\x7F"
       "A",
       nullptr},
      // The diameter with three decimals, the speed from the last byte alone.
      {21, 0, 0, 0, 0x21, 0, 1234, nullptr,
       "Prumer kotou\x87"
       "e SD = 1.234  mm"},
      {21, 0, 0, 0, 0xF0, 0, 0x1234C8, nullptr, "Obvodov\xA0 rychlost SP = 200  m/sec"},
      {22, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
      {23, 0, 0, 0, 0, 0, -1500, nullptr, "B = -1.500  mm"},
      {30, 0, 0, 0, 0, 0, 8660, nullptr, "cos = 0.8660  "},
      {31, 0, 0, 0, 0, 0, 8660, nullptr, nullptr},
      // The password is shown only while it is dialled.
      {32, 0, 0, 0, 0, 0x01, -42, nullptr, "Enter password: -42"},
      {32, 0, 0, 0, 0, 0xFE, -42, nullptr, nullptr},
      {14, 4, 0, 0, 0, 0x01, 1, nullptr, nullptr},
      {17, 4, 0, 0, 0, 0x01, 1, nullptr, nullptr},
      {200, 4, 0, 0, 0, 0x01, 1, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    DATA3.PROGRAM = c.program;
    DATA3.TYP_PGM = c.typ_pgm;
    DATA3.BITY = c.bity;
    DATA3.ERROD = c.errod;
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    Put3(DATA3.VAR, c.var);
    SCOPED_TRACE("PROGRAM " + std::to_string(c.program));
    const Snapshot got = Shot(ScrC);
    EXPECT_TRUE(SameIn(got, c.badge ? On([&] { PgmLabel(c.badge); }) : Plain(), kBadge));
    EXPECT_TRUE(
        SameIn(got, c.summary ? On([&] { PgmInfo(25, 178, 236, c.summary); }) : Plain(), kInfo));
  }
}

TEST_F(Setup, SoftKeysOfEachEntry) {
  const struct {
    uint8_t program, parametr;
    Keys want;
  } cases[] = {
      {3, 0, {}},
      {12, 0, {}},
      {16, 0, {nullptr, nullptr, "ADJ", "DIA", nullptr, nullptr, nullptr, nullptr}},
      {21, 0x01, {nullptr, nullptr, nullptr, nullptr, "SET", "SD", nullptr, nullptr}},
      {21, 0x2F, {nullptr, nullptr, nullptr, nullptr, "SET", "SD", nullptr, nullptr}},
      {21, 0x10, {nullptr, nullptr, nullptr, nullptr, "SET", "SP", nullptr, nullptr}},
      {21, 0x00, {nullptr, nullptr, nullptr, nullptr, "SET", "SP", nullptr, nullptr}},
      {22, 0, {}},
      {23, 0, {nullptr, nullptr, "RES", nullptr, "SET", nullptr, nullptr, nullptr}},
      {30, 0, {nullptr, nullptr, "SET", "1.0", "SET", nullptr, nullptr, nullptr}},
      {31, 0, {nullptr, nullptr, "SET", "UP", nullptr, nullptr, nullptr, nullptr}},
      {32, 0, {nullptr, nullptr, nullptr, nullptr, "SET", nullptr, nullptr, nullptr}},
      {32, 5, {nullptr, nullptr, "RES", nullptr, "SET", nullptr, nullptr, nullptr}},
      {32, 255, {nullptr, nullptr, "RES", nullptr, "SET", nullptr, nullptr, nullptr}},
      {14, 0, {}},
  };
  for (const auto& c : cases) {
    DATA3.PROGRAM = c.program;
    DATA3.PARAMETR = c.parametr;
    Shot(ScrC);
    EXPECT_TRUE(LabelsAre(c.want))
        << "PROGRAM " << int(c.program) << " PARAMETR " << int(c.parametr);
  }
}

TEST_F(Setup, HandWheelMovesBesideTheSummaryWhileAValueIsDialled) {
  const struct {
    uint8_t program, parametr, tlac;
    bool dial;  // at HWPos 6 beside the summary, else at rest at HWPos 5
    uint8_t mode;
  } cases[] = {
      {21, 0x10, 0x01, true, 0},  // the peripheral speed: no multiplier
      {21, 0x01, 0x01, true, 3},  // the diameter: 100x
      {21, 0x01, 0xFE, false, 0}, {23, 0, 0x01, true, 3},
      {30, 0, 0x01, true, 3},     {32, 0, 0x01, true, 0},  // the password
      {32, 0, 0x00, false, 0},    {3, 0, 0x01, false, 0},  // a summary, but nothing to dial
      {16, 0, 0x01, false, 0},    {31, 0, 0x01, false, 0},
      {14, 0, 0x01, false, 0},    {32, 17, 0x01, false, 0},  // the parameter list
  };
  for (const auto& c : cases) {
    DATA3.PROGRAM = c.program;
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    SCOPED_TRACE("PROGRAM " + std::to_string(c.program) + " PARAMETR " +
                 std::to_string(c.parametr) + " TLAC " + std::to_string(c.tlac));
    const Snapshot got = Shot(ScrC);
    const HWPoint at = HWPos[c.dial ? 6 : 5];
    const Snapshot wheel = On([&] { HandWheel(at.x, static_cast<uint8_t>(at.y), c.mode); });
    EXPECT_TRUE(SameIn(got, c.dial ? wheel : Plain(), kDialWheel));
    EXPECT_TRUE(SameIn(got, c.dial ? Plain() : wheel, kRestWheel));
  }
}

TEST_F(Setup, MachineParameterValuesComeFromTheirBytesInTheirFormats) {
  for (int i = 0; i < 75; ++i) DATA2.EEPROM[i] = static_cast<uint8_t>(100 + i);
  uint8_t* e = DATA2.EEPROM;
  e[3] = 0xFF;           // P4
  e[4] = 0x80;           // P5
  e[13] = 0x7F;          // P10
  e[14] = 0x9C;          // P11
  e[24] = 0;             // P17
  e[26] = 0;             // P19
  Put3(e + 27, 123456);  // P20
  Put3(e + 30, -1);      // P21
  Put3(e + 35, 5);       // P24
  e[38] = 0;             // P25
  e[48] = 1;             // P32
  e[49] = 0xFF;          // P33
  e[53] = 0;             // P37
  // P48..P57, the types of Pgm 0..9.
  const uint8_t types[10] = {4, 9, 18, 19, 36, 50, 65, 7, 0, 255};
  std::memcpy(e + 64, types, sizeof types);
  for (auto& v : PrmV) std::strcpy(v, "~");

  DATA3.PROGRAM = 32;
  DATA3.PARAMETR = 1;
  Shot(ScrC);

  const struct {
    int row;
    const char* text;
  } rows[] = {
      // Unsigned bytes, each from its own offset (P8 and P14 sit before the
      // ramps in the memory image).
      {0, "100"},
      {1, "101"},
      {2, "102"},
      {5, "106"},
      {6, "107"},
      {7, "105"},
      {8, "112"},
      {11, "116"},
      {12, "117"},
      {13, "115"},
      {14, "122"},
      {15, "123"},
      {17, "125"},
      {21, "133"},
      {22, "134"},
      {27, "141"},
      {28, "142"},
      {33, "150"},
      {34, "151"},
      // Signed bytes.
      {3, "-1"},
      {4, "-128"},
      {9, "127"},
      {10, "-100"},
      // Units, switch order, lengths with three decimals, check boxes.
      {16, "mm"},
      {18, "HTPAD"},
      {19, "123.456"},
      {20, "-0.001"},
      {23, "0.005"},
      {24, "\xF0"},
      {31, "\xF1"},
      {32, "\xF1"},
      {36, "\xF0"},
      // Program types; codes without a name write nothing.
      {47, "P"},
      {48, "A"},
      {49, "Z TCHIN"},
      {50, "P TCHIN"},
      {51, "P PZ"},
      {52, "Z TCHIN PZ"},
      {53, "W"},
      {54, "~"},
      {55, "~"},
      {56, "~"},
      // Parameters without a byte (P39 has one, but it is not shown), and
      // the rows past the list.
      {25, "~"},
      {26, "~"},
      {29, "~"},
      {30, "~"},
      {35, "~"},
      {37, "~"},
      {38, "~"},
      {39, "~"},
      {46, "~"},
      {57, "~"},
      {58, "~"},
      {59, "~"},
      {63, "~"},
  };
  for (const auto& r : rows) EXPECT_STREQ(PrmP[r.row], r.text) << "row " << r.row;

  e[24] = 1;
  e[26] = 0x40;
  e[38] = 2;
  Shot(ScrC);
  EXPECT_STREQ(PrmP[16], "in");
  EXPECT_STREQ(PrmP[18], "HDAPT");
  EXPECT_STREQ(PrmP[24], "\xF1");

  for (int k = 0; k < kPrmListPCount; ++k)
    EXPECT_EQ(std::string(PrmListP[k]), "P" + std::to_string(k + 1) + "=");
}

TEST_F(Setup, ParameterListScrollsToTheSelectedParameter) {
  DATA3.PROGRAM = 32;
  // In this order; numbers without a row highlight nothing and keep the
  // list where it was.
  const struct {
    uint8_t parametr, tlac, row, first;
  } cases[] = {
      {1, 0x00, 0, 0},       {17, 0x01, 16, 8},     {59, 0xFE, 58, 50},   {55, 0x00, 54, 50},
      {60, 0x00, kNone, 50}, {3, 0x01, 2, 2},       {63, 0x01, kNone, 2}, {64, 0x01, kNone, 2},
      {200, 0x00, kNone, 2}, {255, 0x00, kNone, 2}, {9, 0x00, 8, 2},      {10, 0x00, 9, 2},
  };
  for (const auto& c : cases) {
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    SCOPED_TRACE("PARAMETR " + std::to_string(c.parametr));
    uint8_t first = PPos;
    const Snapshot got = Shot(ScrC);
    EXPECT_EQ(PPos, c.first);
    const Snapshot want = On([&] {
      List(25, 63, 120, 9, PrmListP, PrmP, kPrmListPCount, c.row, &first, c.tlac & 0x01);
    });
    EXPECT_TRUE(SameIn(got, want, kParams));
    EXPECT_TRUE(SameIn(got, On([] { Label("PRM"); }), Rect{10, 10, 54, 54}));
  }
}

TEST_F(Setup, MessageLineShowsTheHelpOfTheSelectedParameter) {
  const Snapshot frame_alone = On([] { Box(8, 203, 261, 229); });
  auto help = [](const char* text) {
    return On([text] {
      Box(8, 203, 261, 229);
      PrintHelp(text);
    });
  };
  const struct {
    uint8_t program, parametr;
    Snapshot want;
  } cases[] = {
      {32, 17, help("P17 = milimetry / palce")},
      {32, 20,
       help("P20 = min. pr\x96m\x88r kotou\x87"
            "e")},
      {32, 35,
       help("P35 = ot\xA0\x87ky kotou\x87"
            "e\r    0=ne, 1=in12, 2=dotaz")},
      {32, 26, help("P26 = ")},
      {32, 59, help("P59 = ")},
      {32, 60, frame_alone},
      {32, 64, frame_alone},
      {32, 255, frame_alone},
      {32, 0, frame_alone},  // the menu has no help
      {3, 17, frame_alone},
  };
  for (const auto& c : cases) {
    DATA3.PROGRAM = c.program;
    DATA3.PARAMETR = c.parametr;
    EXPECT_TRUE(SameIn(Shot(ScrC), c.want, kMessage))
        << "PROGRAM " << int(c.program) << " PARAMETR " << int(c.parametr);
  }

  // The controller's verdict on the password outranks everything.
  DATA3.PARAMETR = 0;
  DATA3.ERROD = 113;
  EXPECT_TRUE(SameIn(Shot(ScrC), On([] {
                       Box(8, 203, 261, 229);
                       FillWin(10, 205, 260, 228, ColAccent);
                       PrintMsg("Wrong password", ColInk);
                     }),
                     kMessage));
}

// The cosine being set: the menu scrolled to "Set Up", the summary, two
// soft keys with a second line, the wheel with 100x and the pictogram.
TEST_F(Setup, CosineGoldenFrame) {
  DATA3.PROGRAM = 30;
  DATA3.TLAC = 0x01;
  Put3(DATA3.VAR, 8660);
  Screen();
  EXPECT_TRUE(frame::Golden("setup_cosine"));
}

// The pictogram, menu, summary line, badges, wheels, parameter list and
// message box, by the layout's numbers.
TEST_F(Setup, ElementsStandWhereTheLayoutPutsThem) {
  DATA3.PROGRAM = 30;  // the cosine being dialled
  DATA3.TLAC = 0x01;
  lay::ExpectPlaces(Shot(ScrC), {
                                    lay::Symbols("set-up pictogram", 15, 20, "\x20\x21"),
                                    lay::ListBox("menu", 25, 63, 236, 8),
                                    lay::Field("summary line", 25, 178, 236, 16),
                                    lay::Wheel("wheel beside the summary", 8, 172, 3),
                                    lay::MessageBox(),
                                });
  DATA3.PROGRAM = 3;
  DATA3.TLAC = 0;
  DATA3.TYP_PGM = 4;
  lay::ExpectPlaces(Shot(ScrC), {
                                    lay::Badge("program badge", 60, 10, 100, 50, 13),
                                    lay::Wheel("wheel at rest", 8, 64, 0),
                                });
  DATA3.PROGRAM = 32;
  DATA3.PARAMETR = 17;
  lay::ExpectPlaces(Shot(ScrC), {
                                    lay::Badge("PRM badge", 10, 10, 50, 50, 7),
                                    lay::ListBox("machine parameters", 25, 63, 120, 9),
                                });
}

}  // namespace
