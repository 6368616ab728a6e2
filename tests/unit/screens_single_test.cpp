// The single "P" and "A" programs' screens: the parameter views' keys only
// before a cycle and for a selection with a row, the index 15 that selects F
// without a value or multiplier, the rows and help by the selection, the
// wheels; the running views' keys, the spark-out count, the "A" highlight of
// the table end that gets the next increment, and their wheels.
#include "cycle_fixture.h"
#include "layout.h"
#include "screens/screens.h"
#include "ui/format.h"
#include "ui/list.h"

namespace {

using cyc::MsgOnFace;
using cyc::WheelIs;
using scr::Drawn;
using scr::Keys;
using scr::LabelsAre;
using scr::SameIn;
using scr::Snapshot;

// The row order fixes the row numbers in the case tables: row 0 is F and row 1 is T. The parameter
// view ScrB6 and the running view ScrD6 are compared with this list, ScrB7 and ScrD7 with the next
// one.
const char* const kLabelsB6[2] = {"F=", "T="};
const char* const kLabelsB7[3] = {"INCL=", "INCR=", "DW="};
// Stands for no wheel at a position; 0 is a wheel that is there without a multiplier.
constexpr int kNone = -1;

// The texts the lists should show for the numbers SetProgram stores. The two must change together;
// a test that expects a spark-out count replaces the last entry in its own copy.
struct Values {
  const char* b6[2] = {"1000", "9"};
  const char* b7[3] = {"-24", "127", "9"};
};

void SetProgram() {
  // 0x03E8 is 1000, and 0xE8 read as a signed byte is 232 - 256 = -24, so one pair of bytes serves
  // both programs.
  DATA1.F1[0] = 0x03, DATA1.F1[1] = 0xE8;  // F 1000; INCL its low byte, -24
  // Shown as T in one program and as DW in the other.
  DATA1.T1 = 9;
  // The high byte is not zero on purpose of the check: INCR must come from the low byte alone, as
  // 0x807F would give another text.
  DATA1.F2[0] = 0x80, DATA1.F2[1] = 0x7F;  // INCR 127
}

class Single : public scr::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetProgram();
  }
  // Draws the expected list on a fresh background, to be compared with a screen's own list area.
  // The position and width are repeated as layout numbers in the last test, so moving the list
  // means changing both.
  static Snapshot ListOf(const char* const* labels, const char* const* values, uint8_t rows,
                         uint8_t sel, uint8_t hlt) {
    return Drawn([&] {
      ScrBkgr();
      List(165, 15, 91, rows, labels, values, rows, sel, nullptr, hlt);
    });
  }
};

// [SECTION] Parameter views

TEST_F(Single, ParameterViewKeysOnlyBeforeACycleAndForARow) {
  auto b6 = [](const char* name) {
    return Keys{nullptr, nullptr, "RES", name, "SET", name, "X/Z", nullptr};
  };
  // Unlike the "P" view, this one offers no X/Z key.
  auto b7 = [](const char* name) {
    return Keys{nullptr, nullptr, "RES", name, "SET", name, nullptr, nullptr};
  };
  const Keys none{};
  // PARAMETR 3 is the first row, 4 the second, 5 the third. 255 guards the range: its low nibble
  // is 15, so a screen that looked at the nibble alone would show the keys of F. The cases with
  // AUT_STAV 1 and 4 have a valid row and still expect no keys.
  const struct {
    void (*screen)();
    uint8_t parametr, aut_stav;
    Keys want;
  } cases[] = {
      {ScrB6, 3, 0, b6("F")},    {ScrB6, 4, 0, b6("T")},  {ScrB6, 15, 0, b6("F")},
      {ScrB6, 0, 0, none},       {ScrB6, 5, 0, none},     {ScrB6, 3, 4, none},
      {ScrB6, 16, 0, none},      {ScrB6, 255, 0, none},   {ScrB7, 3, 0, b7("INCL")},
      {ScrB7, 4, 0, b7("INCR")}, {ScrB7, 5, 0, b7("DW")}, {ScrB7, 2, 0, none},
      {ScrB7, 6, 0, none},       {ScrB7, 15, 0, none},    {ScrB7, 5, 1, none},
      {ScrB7, 16, 0, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.screen == ScrB6 ? "ScrB6" : "ScrB7") << " PARAMETR "
                                    << int(c.parametr) << " AUT_STAV " << int(c.aut_stav));
    DATA3.PARAMETR = c.parametr;
    DATA3.AUT_STAV = c.aut_stav;
    EXPECT_TRUE(cyc::KeysShow(Shot(c.screen), c.want));
  }
}

// The row and the help text follow the selection, with or without a cycle;
// index 15 of "P" highlights F and leaves its value as the feed rate shows it.
TEST_F(Single, ParameterViewRowAndHelpFollowTheSelection) {
  const Values values;
  const struct {
    void (*screen)();
    uint8_t parametr, aut_stav, tlac, row;
  } cases[] = {
      {ScrB6, 3, 0, 0x00, 0},       {ScrB6, 4, 0, 0x01, 1},       {ScrB6, 15, 0, 0x00, 0},
      {ScrB6, 4, 5, 0x00, 1},       {ScrB6, 2, 0, 0x00, kNoRow},  {ScrB6, 40, 0, 0x01, kNoRow},
      {ScrB7, 3, 0, 0x01, 0},       {ScrB7, 4, 0, 0x00, 1},       {ScrB7, 5, 3, 0x00, 2},
      {ScrB7, 15, 0, 0x00, kNoRow}, {ScrB7, 99, 0, 0x00, kNoRow},
  };
  for (const auto& c : cases) {
    const bool b6 = c.screen == ScrB6;
    SCOPED_TRACE(testing::Message() << (b6 ? "ScrB6" : "ScrB7") << " PARAMETR " << int(c.parametr)
                                    << " AUT_STAV " << int(c.aut_stav));
    DATA3.PARAMETR = c.parametr;
    DATA3.AUT_STAV = c.aut_stav;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(c.screen);
    // Bit 0 of TLAC picks the highlight style of the selected row, so 0x01 and 0x00 must give
    // different calls for the same row.
    const Snapshot list = b6 ? ListOf(kLabelsB6, values.b6, 2, c.row, c.tlac & 1)
                             : ListOf(kLabelsB7, values.b7, 3, c.row, c.tlac & 1);
    EXPECT_TRUE(SameIn(got, list, cyc::ListBox(3)));
    const uint8_t mode = b6 ? 21 : 22;
    EXPECT_TRUE(SameIn(got, Drawn([&] { MsgOnFace(mode, c.row); }), scr::kMessage));
  }
  // Guards the loop above: its help comparisons would also pass if every row drew the same
  // message, so one row's help must differ from the message without a row.
  DATA3.PARAMETR = 5;
  DATA3.AUT_STAV = 0;
  EXPECT_FALSE(SameIn(Shot(ScrB7), Drawn([] { MsgOnFace(22, kNoRow); }), scr::kMessage))
      << "the DW help is shown";
}

// Bit 0x10 of TLAC gives the list wheel multiplier 1, but for F, INCL and INCR; with T, DW, index
// 15 or no row it stays 0. Bit 0x20 gives the Z wheel 2. So TLAC 0x30 with PARAMETR 99 expects 0
// on the list and 2 on Z.
TEST_F(Single, ParameterViewWheels) {
  const struct {
    void (*screen)();
    uint8_t parametr, tlac;
    int list, z;
  } cases[] = {
      {ScrB6, 3, 0x10, 1, 0},     {ScrB6, 15, 0x10, 0, 0},    {ScrB6, 4, 0x10, 0, 0},
      {ScrB6, 3, 0x20, 0, 2},     {ScrB6, 99, 0x30, 0, 2},    {ScrB7, 3, 0x10, 1, kNone},
      {ScrB7, 5, 0x10, 0, kNone}, {ScrB7, 4, 0x38, 1, kNone}, {ScrB7, 0, 0x30, 0, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.screen == ScrB6 ? "ScrB6" : "ScrB7") << " PARAMETR "
                                    << int(c.parametr) << " TLAC " << int(c.tlac));
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(c.screen);
    EXPECT_TRUE(WheelIs(got, 4, c.list));
    EXPECT_TRUE(WheelIs(got, 1, c.z));
    EXPECT_TRUE(WheelIs(got, 0, kNone));
  }
}

// [SECTION] Running views

TEST_F(Single, RunningViewKeys) {
  // Before a cycle the axis beside RES follows TLAC bit 0x08: Z when set, otherwise X.
  auto before = [](const char* axis) {
    return Keys{"WSP", nullptr, "RES", axis, nullptr, nullptr, "X/Z", nullptr};
  };
  const Keys running = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  // SET T comes with a dwell: ZPUVR 1 together with an end bit in UVRATE, here 0x10.
  const Keys running_t = {nullptr, nullptr, nullptr, nullptr, "SET", "T", "X/Z", nullptr};
  const struct {
    uint8_t tlac, aut_stav, zpuvr, uvrate;
    Keys want;
  } cases[] = {
      {0x08, 0, 0, 0, before("Z")}, {0x00, 0, 0, 0, before("X")},  {0x80, 0, 0, 0, before("X")},
      {0x08, 4, 0, 0, running},     {0x00, 2, 1, 0x10, running_t},
  };
  for (void (*screen)() : {ScrD6, ScrD7})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (screen == ScrD6 ? "ScrD6" : "ScrD7") << " TLAC "
                                      << int(c.tlac) << " AUT_STAV " << int(c.aut_stav));
      DATA3.TLAC = c.tlac;
      DATA3.AUT_STAV = c.aut_stav;
      DATA6.ZPUVR = c.zpuvr;
      DATA3.UVRATE = c.uvrate;
      // In a parameter view 3 would select the first row and its help.
      DATA3.PARAMETR = 3;  // no help in a running view
      const Snapshot got = Shot(screen);
      // Reads the labels the last drawn screen left behind, so the shot has to be taken first.
      EXPECT_TRUE(LabelsAre(c.want));
      EXPECT_TRUE(cyc::KeysShow(got, c.want));
      EXPECT_TRUE(SameIn(got, Drawn([] { MsgOnFace(21, kNoRow); }), scr::kMessage));
    }
}

TEST_F(Single, PRunningViewCountsTheSparkOutInT) {
  DATA3.TCH_STAV = 5;
  const struct {
    uint8_t aut_stav, row;
  } cases[] = {{0, kNoRow}, {3, kNoRow}, {4, 1}, {5, kNoRow}, {255, kNoRow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "AUT_STAV " << int(c.aut_stav));
    // ScrD6 writes the count into T1 itself. Without a fresh program the 5 from AUT_STAV 4 would
    // still be there in the next case, which expects 9.
    SetProgram();
    DATA3.AUT_STAV = c.aut_stav;
    Values values;
    if (c.row == 1) values.b6[1] = "5";
    const Snapshot got = Shot(ScrD6);
    EXPECT_TRUE(SameIn(got, ListOf(kLabelsB6, values.b6, 2, c.row, 1), cyc::ListBox(3)));
    EXPECT_EQ(DATA1.T1, c.row == 1 ? 5 : 9);
  }
}

// The end that gets the next increment outranks the spark-out row, not its
// count; before a cycle the ends highlight nothing.
TEST_F(Single, ARunningViewHighlightsTheEndOrTheSparkOuts) {
  DATA3.TCH_STAV = 6;
  // UVRATE bit 0x80 marks INCL, 0x10 marks INCR, and with both (0x90) INCL wins. With neither,
  // AUT_STAV 4 marks DW. 0x6F has every bit but these two, so nothing is marked. The count needs
  // AUT_STAV 4: {4, 0x80} highlights INCL while DW already reads 6.
  const struct {
    uint8_t aut_stav, uvrate, row;
    bool counted;
  } cases[] = {
      {4, 0x80, 0, true},  {4, 0x10, 1, true},       {4, 0x00, 2, true},
      {4, 0x90, 0, true},  {0, 0x80, kNoRow, false}, {0, 0x10, kNoRow, false},
      {3, 0x10, 1, false}, {3, 0x6F, kNoRow, false}, {200, 0x80, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "AUT_STAV " << int(c.aut_stav) << " UVRATE " << int(c.uvrate));
    SetProgram();
    DATA3.AUT_STAV = c.aut_stav;
    DATA3.UVRATE = c.uvrate;
    Values values;
    if (c.counted) values.b7[2] = "6";
    const Snapshot got = Shot(ScrD7);
    EXPECT_TRUE(SameIn(got, ListOf(kLabelsB7, values.b7, 3, c.row, 1), cyc::ListBox(3)));
    // The count must reach the stored dwell, not just the picture.
    EXPECT_EQ(DATA1.T1, c.counted ? 6 : 9);
  }
}

TEST_F(Single, RunningViewWheels) {
  // ScrD6 shows X and Z before a cycle and loses X during it. ScrD7 shows one axis wheel, Z if
  // TLAC has 0x08, else X. Its list wheel needs a cycle, an end bit in UVRATE and the X axis: TLAC
  // 0x10 with AUT_STAV 3 and UVRATE 0x80 gives 1 on both X and the list, while UVRATE 0 drops the
  // list wheel.
  const struct {
    void (*screen)();
    uint8_t tlac, aut_stav, uvrate;
    int x, z, list;
  } cases[] = {
      {ScrD6, 0x08, 0, 0x00, 0, 0, kNone},     {ScrD6, 0x30, 0, 0x00, 1, 2, kNone},
      {ScrD6, 0x30, 4, 0x90, kNone, 2, kNone}, {ScrD7, 0x00, 3, 0x10, 0, kNone, 0},
      {ScrD7, 0x10, 3, 0x80, 1, kNone, 1},     {ScrD7, 0x10, 0, 0x80, 1, kNone, kNone},
      {ScrD7, 0x10, 3, 0x00, 1, kNone, kNone}, {ScrD7, 0x08, 3, 0x90, kNone, 0, kNone},
      {ScrD7, 0x38, 0, 0x00, kNone, 2, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.screen == ScrD6 ? "ScrD6" : "ScrD7") << " TLAC " << int(c.tlac)
                 << " AUT_STAV " << int(c.aut_stav) << " UVRATE " << int(c.uvrate));
    DATA3.TLAC = c.tlac;
    DATA3.AUT_STAV = c.aut_stav;
    DATA3.UVRATE = c.uvrate;
    const Snapshot got = Shot(c.screen);
    EXPECT_TRUE(WheelIs(got, 0, c.x));
    EXPECT_TRUE(WheelIs(got, 1, c.z));
    EXPECT_TRUE(WheelIs(got, 4, c.list));
  }
}

// The "A" running view in full: spark-outs in zero with the left end due,
// the X and list wheels' multipliers, override without offset, the bar graph
// with both reversal points and a dwell time, and a warning.
TEST_F(Single, ARunningViewGoldenFrame) {
  DATA3.REZIM = 6;
  DATA3.AUT_STAV = 4;
  DATA3.TCH_STAV = 3;
  DATA3.UVRATE = 0x80;
  DATA3.TLAC = 0x10;
  scr::SetAxes(40, 20000, 19960, 12000);
  DATA3.OVRD = 110;
  scr::SetBar(1000, -400, -450, 350);
  DATA6.ZPUVR = 1;
  DATA3.TIMEUVL = 2;
  DATA3.ERROD = 104;
  // Goes through the mode in REZIM instead of calling ScrD7; T1 changing from 9 to 3 shows that a
  // counting view was reached.
  Screen();
  EXPECT_EQ(DATA1.T1, 3);
  EXPECT_TRUE(frame::Golden("single_a_running"));
}

// Pictograms, lists and wheels of the "P" and "A" programs, by the layout's
// numbers.
TEST_F(Single, ElementsStandWhereTheLayoutPutsThem) {
  // Selects no row, so the list is placed without a highlighted one.
  DATA3.PARAMETR = 1;
  // Both multiplier bits are set, hence 2 on the Z wheel and 1 on the X wheel below.
  DATA3.TLAC = 0x30;
  lay::ExpectPlaces(Shot(ScrB6), {
                                     lay::Symbols("pictogram", 65, 20, "\x30\x15\x22\x23"),
                                     lay::ListBox("list", 165, 15, 91, 2),
                                     lay::Wheel("Z wheel", 141, 153, 2),
                                 });
  lay::ExpectPlaces(Shot(ScrB7), {
                                     lay::Symbols("pictogram", 65, 20, "\x31\x32\x15\x22\x23"),
                                     lay::ListBox("list", 165, 15, 91, 3),
                                 });
  lay::ExpectPlaces(Shot(ScrD6), {
                                     lay::Symbols("pictogram", 65, 20, "\x30\x15\x24\x25"),
                                     lay::Wheel("X wheel", 141, 63, 1),
                                 });
}

}  // namespace
