// The position program's screens: Wx picking the view by mode code, the row
// lit by parameter number or by position number (never past the table, not
// even for position numbers that would wrap), the values of X0 to X3 and the
// rows without a value, the keys, wheel and help by the parameter number, and
// the running view without a message line.
#include <cstring>
#include <tuple>

#include "cycle_fixture.h"
#include "layout.h"
#include "messages/msg.h"
#include "screens/screens.h"
#include "ui/format.h"
#include "ui/list.h"

namespace {

using cyc::MsgOnFace;
using scr::Drawn;
using scr::Keys;
using scr::Put3;
using scr::SameIn;
using scr::Snapshot;

const char* const kLabels[20] = {
    "FV=", "X0=",  "X1=",  "X2=",  "X3=",  "X4=",  "X5=",  "X6=",  "X7=",  "X8=",
    "X9=", "X10=", "X11=", "X12=", "X13=", "X14=", "X15=", "X16=", "X17=", "X18="};
// FV and X0 to X3 have values, the other positions none.
const char* const kValues[20] = {"12.345", "-2.500", "0.001", "123.456", "-8388.608"};

class Position : public scr::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    B5Pos = 0;
    Put3(DATA1.FV, 12345);
    Put3(DATA1.X0, -2500);
    Put3(DATA1.X1, 1);
    Put3(DATA1.X2, 123456);
    Put3(DATA1.X3, -8388608);
  }
  static Snapshot ListOf(uint8_t sel, uint8_t first, uint8_t hlt) {
    return Drawn([&] { List(165, 15, 91, 12, kLabels, kValues, 20, sel, &first, hlt); });
  }
};

TEST_F(Position, WxDrawsTheViewOfItsModeCodeAndNothingForAnother) {
  DATA3.PARAMETR = 1;
  DATA3.REZIM = 34;
  EXPECT_TRUE(scr::Same(Drawn(Wx), Shot(ScrD5)));
  DATA3.REZIM = 35;
  EXPECT_TRUE(scr::Same(Drawn(Wx), Shot(ScrB5)));
  for (const uint8_t other : {0, 33, 36, 255}) {
    DATA3.REZIM = other;
    Btns[0] = "left over";
    Drawn(Wx);
    EXPECT_EQ(frame::Count(scr::kBg), kFrameW * kFrameH) << "REZIM " << int(other);
    EXPECT_TRUE(scr::LabelsAre(Keys{}));
  }
}

// Below 3 the parameter number picks the row, from 3 on the position number;
// the list scrolls to the row and keeps its place while none is lit. X0 to
// X3 show their values from DATA1; the rows of the other positions none,
// whatever another screen left in the value texts.
TEST_F(Position, RowByParameterOrPositionNumberAndTheScrollPosition) {
  for (int r = 1; r < 20; ++r) std::strcpy(PrmV[r], "9.999");
  const struct {
    uint8_t parametr, tch_stav, tlac;
    uint8_t row, first;
  } seq[] = {
      {1, 7, 0x00, 0, 0},         // FV
      {2, 7, 0x01, 1, 0},         // X0 by parameter number
      {3, 0, 0x01, 1, 0},         // position 0: X0
      {3, 3, 0x00, 4, 0},         // position 3: X3, the last with a value
      {3, 4, 0x00, 5, 0},         // position 4: X4, lit with no value
      {3, 13, 0x01, 14, 3},       // position 13: X13, the last in the table
      {9, 14, 0x00, kNoRow, 3},   // past the table
      {9, 254, 0x00, kNoRow, 3},  // would wrap round to record 0
      {9, 255, 0x00, kNoRow, 3},  // would wrap round to record 1 (FV)
      {200, 5, 0x00, 6, 3},       // any number from 3 on: X5
      {0, 5, 0x00, kNoRow, 3},    // record 0 has no row
      {1, 255, 0x01, 0, 0},
  };
  for (const auto& c : seq) {
    SCOPED_TRACE(testing::Message()
                 << "PARAMETR " << int(c.parametr) << " TCH_STAV " << int(c.tch_stav));
    DATA3.PARAMETR = c.parametr;
    DATA3.TCH_STAV = c.tch_stav;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB5);
    EXPECT_EQ(B5Pos, c.first);
    EXPECT_TRUE(SameIn(got, ListOf(c.row, c.first, c.tlac & 1), cyc::ListBox(12)));
  }
}

// Keys, wheel and help follow the record at the parameter number; the key
// names, the row lit by the position number.
TEST_F(Position, KeysWheelAndHelpByTheParameterNumber) {
  auto keys = [](const char* name) {
    return Keys{nullptr, nullptr, "RES", name, "SET", name, "X/Z", nullptr};
  };
  const Keys none{};
  const Keys xz_only{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  const struct {
    uint8_t parametr, tch_stav, aut_stav, tlac;
    Keys want;
    int wheel;  // multiplier mode of the wheel beside the list
    uint8_t help;
  } cases[] = {
      {1, 0, 0, 0x10, keys("FV"), 3, 0},
      {1, 0, 0, 0x00, keys("FV"), 0, 0},
      {2, 0, 0, 0x10, keys("X0"), 1, 1},
      {5, 2, 0, 0x10, keys("X2"), 1, 4},    // help of record 5 (X3), name of position 2
      {5, 200, 0, 0x00, xz_only, 0, 4},     // no position lit: no SET or RES
      {3, 14, 0, 0x10, xz_only, 1, 2},      // past the table
      {13, 0, 0, 0x00, keys("X0"), 0, 12},  // row 12 has no help text
      {0, 0, 0, 0x10, none, 0, kNoRow},
      {16, 0, 0, 0x10, none, 0, kNoRow},  // past the table
      {1, 0, 3, 0x10, none, 3, 0},        // a cycle runs: no keys
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "PARAMETR " << int(c.parametr) << " TCH_STAV "
                                    << int(c.tch_stav) << " AUT_STAV " << int(c.aut_stav));
    DATA3.PARAMETR = c.parametr;
    DATA3.TCH_STAV = c.tch_stav;
    DATA3.AUT_STAV = c.aut_stav;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB5);
    EXPECT_TRUE(cyc::KeysShow(got, c.want));
    EXPECT_TRUE(cyc::WheelIs(got, 4, c.wheel));
    EXPECT_TRUE(SameIn(got, Drawn([&] { MsgOnFace(35, c.help); }), scr::kMessage));
  }
  // The FV help is a text, not the empty frame.
  DATA3.PARAMETR = 1;
  EXPECT_FALSE(SameIn(Shot(ScrB5), Drawn([] { MsgOnFace(35, kNoRow); }), scr::kMessage));
}

// Only F4, no list and no message box: an error stays unshown here.
TEST_F(Position, RunningViewLabelsOnlyF4AndLeavesTheMessageBoxBlank) {
  DATA3.ERROD = 5;
  DATA3.PARAMETR = 1;
  DATA3.TLAC = 0x31;
  const Snapshot got = Shot(ScrD5);
  EXPECT_TRUE(
      scr::LabelsAre(Keys{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr}));
  const Snapshot face = Drawn(ScrBkgr);
  EXPECT_TRUE(SameIn(got, face, scr::kMessage));
  EXPECT_TRUE(SameIn(got, face, {165, 15, 256, 60})) << "no list";
  EXPECT_TRUE(SameIn(got, face, cyc::WheelAt(4)));
}

// The parameter view of program 7 in full, scrolled to position 13 while it
// is being set, FV with a negative value, X2 and X3 with theirs, the axes
// and the bar graph.
TEST_F(Position, ParameterViewGoldenFrame) {
  DATA3.REZIM = 35;
  DATA3.PROGRAM = 7;
  DATA3.PARAMETR = 3;
  DATA3.TCH_STAV = 13;
  DATA3.TLAC = 0x11;
  Put3(DATA1.FV, -2500);
  Put3(DATA3.XOSA, 12345);
  Put3(DATA3.ZOSA, -3210);
  DATA3.OVRD = 95;
  scr::SetBar(1000, 100, -400, 450);
  Screen();
  EXPECT_EQ(B5Pos, 3);
  EXPECT_TRUE(frame::Golden("position_parameters"));
}

// Pictograms, the list and its wheel, by the layout's numbers.
TEST_F(Position, ElementsStandWhereTheLayoutPutsThem) {
  DATA3.PARAMETR = 2;
  DATA3.TLAC = 0x10;
  lay::ExpectPlaces(Shot(ScrB5), {
                                     lay::Symbols("pictogram", 65, 20, "\x31\x32\x15\x22\x23"),
                                     lay::ListBox("list", 165, 15, 91, 12),
                                     lay::Wheel("list wheel", 148, 16, 1),
                                 });
  lay::ExpectPlaces(Shot(ScrD5), {lay::Symbols("pictogram", 65, 20, "\x31\x32\x15\x24\x25")});
}

}  // namespace
