// The longitudinal program's screens: the parts of the shared table each view
// lists, the soft keys by the selected row (never F4 in the parameter view),
// the index that selects FV without a multiplier, and the running view's
// phase rows with their spark-out counts.
#include "cycle_fixture.h"
#include "layout.h"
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

// Row order matters: entry i pairs with entry i of Values::v, and the highlighted row is an index
// into both. The parameter view lists all 15 rows; the running view passes a count of 12, so its
// list ends at UVR.
const char* const kLabels[15] = {"FV=",  "X0=",  "X1=",  "X2=",  "RIN=", "MIN=", "FIN=", "FINC=",
                                 "DW1=", "DW2=", "DW3=", "UVR=", "Oz1=", "Oz2=", "Oz3="};

// Expected texts for what SetProgram stores. This is a struct so that a test can take a fresh copy
// and replace a single dwell text for one case.
struct Values {
  const char* v[15] = {"12.345", "0.500", "-1.500", "0.002", "258", "65535", "0", "1000",
                       "5",      "17",    "255",    "2",     "100", "90",    "80"};
};

// Three-byte values are in thousandths, so 12345 is shown as "12.345". Nothing here writes the
// value behind FIN=, so its expected "0" relies on that field already being zero.
void SetProgram() {
  Put3(DATA1.FV, 12345);
  Put3(DATA1.X0, 500);
  Put3(DATA1.X1, -1500);
  Put3(DATA1.X2, 2);
  // Two-byte values are stored high byte first: 0x01, 0x02 is 1 * 256 + 2 = 258, and 0x03, 0xE8
  // below is 1000.
  DATA1.F1[0] = 0x01, DATA1.F1[1] = 0x02;
  DATA1.F2[0] = 0xFF, DATA1.F2[1] = 0xFF;
  DATA1.F4[0] = 0x03, DATA1.F4[1] = 0xE8;
  DATA1.T1 = 5, DATA1.T2 = 17, DATA1.T3 = 255;
  DATA1.UVR = 2;
  DATA1.ORZ1 = 100, DATA1.ORZ2 = 90, DATA1.ORZ3 = 80;
  // No row lists these three, so they must not appear in either view's list.
  DATA1.OOT1 = 70, DATA1.OOT2 = 60, DATA1.OOT3 = 110;
}

class Longitudinal : public scr::ScreenTest {
 protected:
  // B2Pos is global and keeps its value between draws, so without the reset the first visible row
  // would depend on the test that ran before.
  void SetUp() override {
    ScreenTest::SetUp();
    B2Pos = 0;
    SetProgram();
  }
};

TEST_F(Longitudinal, ParameterViewKeysFollowTheRowAndNeverLabelF4) {
  const Keys none{};
  auto set = [](const char* name) {
    return Keys{nullptr, nullptr, nullptr, nullptr, "SET", name, nullptr, nullptr};
  };
  auto reset = [](const char* f2, const char* name) {
    return Keys{nullptr, nullptr, f2, name, "SET", name, nullptr, nullptr};
  };
  // Parameter numbers have gaps where rows do not: 1 to 4 are rows 0 to 3, 6 to 12 are rows 4 to
  // 10, 14 is row 11 and 16 to 18 are rows 12 to 14. The gaps 5, 13 and 15 must leave the keys
  // blank.
  const struct {
    uint8_t parametr;
    Keys want;
  } cases[] = {
      {0, none},
      {1, set("FV")},
      {4, set("X2")},
      {5, none},
      {6, reset("RES", "RIN")},
      {7, reset("RES", "MIN")},
      {9, set("FINC")},
      {10, reset("RES", "DW1")},
      {12, reset("RES", "DW3")},
      {13, none},
      {14, set("UVR")},
      {15, none},
      {16, reset("100%", "Oz1")},
      {19, reset("100%", "Oo1")},  // listed nowhere, still labelled
      {21, reset("100%", "Oo3")},
      {22, none},
      {23, set("FV")},
      {24, none},  // past the table
      {255, none},
  };
  for (const auto& c : cases) {
    DATA3.PARAMETR = c.parametr;
    EXPECT_TRUE(cyc::KeysShow(Shot(ScrB2), c.want)) << "PARAMETR " << int(c.parametr);
  }
}

// Rows FV to Oz3, twelve at a time; the spindle overrides select no row.
TEST_F(Longitudinal, ParameterViewListsFvToOz3AndScrollsToTheSelection) {
  const Values values;
  // The order of the steps matters, because each starts from the scroll position the last one
  // left. Row 14 in a window of twelve needs first row 14 - 12 + 1 = 3; number 19 selects no row,
  // so 3 stays, yet its help row 15 is still shown.
  const struct {
    uint8_t parametr, tlac;
    uint8_t sel, first;
    int help;  // help row, or -1 for none
  } steps[] = {
      {1, 0x00, 0, 0, 0},  {18, 0x00, 14, 3, 14}, {19, 0x00, kNoRow, 3, 15},
      {23, 0x01, 0, 0, 0}, {9, 0x01, 7, 0, 7},    {13, 0x00, kNoRow, 0, -1},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(testing::Message() << "PARAMETR " << int(c.parametr));
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB2);
    EXPECT_EQ(B2Pos, c.first);
    // List takes the scroll position by pointer, so the expected drawing gets a local copy and
    // leaves B2Pos alone.
    uint8_t first = c.first;
    const Snapshot want =
        Drawn([&] { List(165, 15, 91, 12, kLabels, values.v, 15, c.sel, &first, c.tlac & 1); });
    EXPECT_TRUE(SameIn(got, want, cyc::ListBox(12)));
    const uint8_t help = c.help < 0 ? kNoRow : static_cast<uint8_t>(c.help);
    EXPECT_TRUE(SameIn(got, Drawn([&] { MsgOnFace(17, help); }), scr::kMessage));
  }
}

TEST_F(Longitudinal, ParameterViewWheelBesideTheListCarriesTheSelectedMultiplier) {
  // Bit 0x10 of TLAC concerns the wheel beside the list and 0x20 the Z wheel. Numbers 1 and 23
  // both select FV, but only 1 gives mode 3; a dwell such as number 10 stays at 0 even with the
  // bit set.
  const struct {
    uint8_t parametr, tlac, list, z;
  } cases[] = {
      {1, 0x10, 3, 0}, {23, 0x10, 0, 0},  // FV by its own index and by the extra one
      {6, 0x10, 1, 0}, {10, 0x30, 0, 2}, {1, 0x20, 0, 2}, {99, 0x10, 0, 0},
  };
  for (const auto& c : cases) {
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB2);
    // Wheel position 4 is the one beside the list, position 1 the Z wheel.
    for (const auto& [entry, mode] : {std::pair{4, c.list}, std::pair{1, c.z}}) {
      EXPECT_TRUE(cyc::WheelIs(got, entry, mode))
          << "PARAMETR " << int(c.parametr) << " TLAC " << int(c.tlac) << " wheel " << entry;
    }
  }
}

TEST_F(Longitudinal, RunningViewHighlightsThePhaseRowWithTheSparkOutCount) {
  // The bar graph needs a range for its marker to be drawn in, and bflag 0 holds the blink in its
  // dark phase. The count 3 differs from all the programmed dwells 5, 17 and 255, so an
  // overwritten one shows.
  Put3(DATA3.LKON, 1000);
  bflag = 0;
  DATA3.TCH_STAV = 3;
  // The dwell pointer names the DATA1 field that the view overwrites with TCH_STAV in that phase;
  // null means all three stay as programmed.
  const struct {
    uint8_t aut_stav, row;
    uint8_t* dwell;
    bool blink;
  } cases[] = {
      {0, kNoRow, nullptr, false},  {2, kNoRow, nullptr, false},   {3, 4, nullptr, false},
      {4, 4, nullptr, false},       {5, 4, nullptr, false},        {7, 4, nullptr, false},
      {6, 8, &DATA1.T1, false},     {8, kNoRow, nullptr, false},   {9, 6, nullptr, false},
      {11, 6, nullptr, false},      {12, kNoRow, nullptr, false},  {13, 10, &DATA1.T3, false},
      {14, kNoRow, nullptr, false}, {15, kNoRow, nullptr, true},   {20, 5, nullptr, false},
      {21, 5, nullptr, false},      {22, 9, &DATA1.T2, false},     {23, 5, nullptr, false},
      {24, kNoRow, nullptr, false}, {255, kNoRow, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "AUT_STAV " << int(c.aut_stav));
    // Drawing a spark-out phase changes DATA1: after AUT_STAV 6, T1 is 3, and the next case would
    // fail its check for 5.
    SetProgram();
    DATA3.AUT_STAV = c.aut_stav;
    Values values;
    if (c.dwell == &DATA1.T1) values.v[8] = "3";
    if (c.dwell == &DATA1.T2) values.v[9] = "3";
    if (c.dwell == &DATA1.T3) values.v[10] = "3";

    const Snapshot got = Shot(ScrD2);
    // Twelve rows fill the box of twelve, so there is nothing to scroll and no position is passed.
    const Snapshot want =
        Drawn([&] { List(165, 15, 91, 12, kLabels, values.v, 12, c.row, nullptr, 1); });
    EXPECT_TRUE(SameIn(got, want, cyc::ListBox(12))) << "FV to UVR, all visible";
    EXPECT_EQ(DATA1.T1, c.dwell == &DATA1.T1 ? 3 : 5);
    EXPECT_EQ(DATA1.T2, c.dwell == &DATA1.T2 ? 3 : 17);
    EXPECT_EQ(DATA1.T3, c.dwell == &DATA1.T3 ? 3 : 255);
    // A pixel inside the position marker: in the dark phase a blinking marker leaves the face
    // colour there, a steady one its own.
    EXPECT_EQ(got[188 * kFrameW + 134], c.blink ? ColFace : ColMarker);
  }
  EXPECT_EQ(B2Pos, 0);
}

TEST_F(Longitudinal, RunningViewKeysAndTheWheelAtTheOverrideField) {
  const Keys offs = {"SET", "OFFS", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  const Keys go = {scr::kGoTo, "WSP", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  const Keys go_t = {scr::kGoTo, "WSP", nullptr, nullptr, "SET", "T", "X/Z", nullptr};
  const struct {
    uint8_t tlac, aut_stav, zpuvr;
    Keys want;
    bool spare_wheel;
  } cases[] = {
      {0x80, 0, 0, offs, true}, {0x84, 6, 0, go, false},   {0x04, 0, 0, go, true},
      {0x00, 0, 0, go, false},  {0x00, 3, 1, go_t, false},
  };
  // Held constant, so the "SET", "T" pair in the last case comes from ZPUVR changing to 1.
  DATA3.UVRATE = 0x80;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TLAC " << int(c.tlac) << " AUT_STAV " << int(c.aut_stav));
    DATA3.TLAC = c.tlac;
    DATA3.AUT_STAV = c.aut_stav;
    DATA6.ZPUVR = c.zpuvr;
    // Number 14 selects UVR in the parameter view; here the message box must stay empty
    // regardless.
    DATA3.PARAMETR = 14;
    const Snapshot got = Shot(ScrD2);
    EXPECT_TRUE(scr::LabelsAre(c.want));
    EXPECT_TRUE(cyc::WheelIs(got, 3, c.spare_wheel ? 0 : -1));
    EXPECT_TRUE(SameIn(got, Drawn([] { MsgOnFace(17, kNoRow); }), scr::kMessage));
  }
}

// The running view in full: program 7 in the spark-outs at X2 with two
// passes left, the Z wheel's multiplier, override and offset, the bar graph
// with both reversal points and a dwell time, and an error in the message
// line.
TEST_F(Longitudinal, RunningViewGoldenFrame) {
  DATA3.REZIM = 32;
  DATA3.PROGRAM = 7;
  // Phase 22 lights DW2 and writes TCH_STAV into T2, which is why T2 is 2 instead of 17 after the
  // draw.
  DATA3.AUT_STAV = 22;
  DATA3.TCH_STAV = 2;
  DATA3.TLAC = 0x28;
  scr::SetAxes(250, 20000, 19750, 41500);
  DATA3.OVRD = 100;
  Put3(DATA1.OFFS, 15);
  scr::SetBar(1000, -200, -450, 300);
  DATA3.UVRATE = 0x90;
  DATA6.ZPUVR = 1;
  DATA3.TIMEUVL = 4;
  DATA3.TIMEUVP = 0;
  DATA3.ERROD = 22;
  // Goes through the general entry point, so REZIM has to pick the running view; the other tests
  // call ScrD2 directly.
  Screen();
  EXPECT_EQ(DATA1.T2, 2);
  EXPECT_TRUE(frame::Golden("longitudinal_running"));
}

// Pictograms, lists and wheels of both views, by the layout's numbers.
TEST_F(Longitudinal, ElementsStandWhereTheLayoutPutsThem) {
  DATA3.PARAMETR = 1;
  DATA3.TLAC = 0x30;
  lay::ExpectPlaces(Shot(ScrB2), {
                                     lay::Symbols("pictogram", 65, 20, "\x31\x32\x15\x22\x23"),
                                     lay::ListBox("list", 165, 15, 91, 12),
                                     lay::Wheel("list wheel", 148, 16, 3),
                                     lay::Wheel("Z wheel", 141, 153, 2),
                                 });
  // With AUT_STAV at 0, this bit brings up the wheel at the override field, which is otherwise
  // absent.
  DATA3.TLAC = 0x04;
  lay::ExpectPlaces(Shot(ScrD2), {
                                     lay::Symbols("pictogram", 65, 20, "\x31\x32\x15\x24\x25"),
                                     lay::ListBox("list", 165, 15, 91, 12),
                                     lay::Wheel("Override wheel", 141, 93, 0),
                                 });
}

}  // namespace
