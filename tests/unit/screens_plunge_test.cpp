// The plunge program's screens: every parameter in its row with its format,
// the soft keys by the selected row, the list scrolled to the selection, the
// help text and hand wheels of the parameter view, and the running view's
// phase rows with the dwell count that the intake later restores.
#include <cstring>

#include "cycle_fixture.h"
#include "layout.h"
#include "link_fixture.h"
#include "messages/msg.h"
#include "screens/screens.h"
#include "ui/format.h"
#include "ui/list.h"

namespace {

using cyc::MsgOnFace;
using scr::Drawn;
using scr::Keys;
using scr::LabelsAre;
using scr::Put3;
using scr::SameIn;
using scr::Snapshot;

const char* const kLabels[17] = {
    "FV=", "X0=",  "X1=",  "X2=",  "F1=",  "F2=",  "F3=",  "T1=",  "T2=",
    "T3=", "Oz1=", "Oz2=", "Oz3=", "Oo1=", "Oo2=", "Oo3=", "ZOFF="};

struct Values {
  const char* v[17] = {"12.345", "0.500", "-1.500", "0.002", "258",      "65535",
                       "0",      "5",     "17",     "255",   "100",      "90",
                       "80",     "70",    "60",     "110",   "-8388.608"};
};

void SetProgram() {
  Put3(DATA1.FV, 12345);
  Put3(DATA1.X0, 500);
  Put3(DATA1.X1, -1500);
  Put3(DATA1.X2, 2);
  DATA1.F1[0] = 0x01, DATA1.F1[1] = 0x02;
  DATA1.F2[0] = 0xFF, DATA1.F2[1] = 0xFF;
  DATA1.T1 = 5, DATA1.T2 = 17, DATA1.T3 = 255;
  DATA1.ORZ1 = 100, DATA1.ORZ2 = 90, DATA1.ORZ3 = 80;
  DATA1.OOT1 = 70, DATA1.OOT2 = 60, DATA1.OOT3 = 110;
  Put3(DATA1.LUNP2, -8388608);
}

class Plunge : public scr::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    B1Pos = D1Pos = 0;
    SetProgram();
  }
  // The list as it must look: our own labels and value texts, first row
  // `first` (already scrolled), highlighted row sel.
  static Snapshot ListOf(const Values& values, uint8_t sel, uint8_t first, uint8_t hlt) {
    return Drawn([&] { List(165, 15, 91, 13, kLabels, values.v, 17, sel, &first, hlt); });
  }
};

TEST_F(Plunge, ParameterViewKeysFollowTheSelectedRow) {
  const Keys none = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  auto set = [](const char* name) {
    return Keys{nullptr, nullptr, nullptr, nullptr, "SET", name, "X/Z", nullptr};
  };
  auto reset = [](const char* f2, const char* name) {
    return Keys{nullptr, nullptr, f2, name, "SET", name, "X/Z", nullptr};
  };
  const struct {
    uint8_t parametr;
    Keys want;
  } cases[] = {
      {0, none},
      {1, set("FV")},
      {2, set("X0")},
      {4, set("X2")},
      {5, none},
      {6, reset("RES", "F1")},
      {8, reset("RES", "F3")},
      {9, none},
      {10, reset("RES", "T1")},
      {12, reset("RES", "T3")},
      {13, none},
      {15, none},
      {16, reset("100%", "Oz1")},
      {21, reset("100%", "Oo3")},
      {22, reset("RES", "ZOFF")},
      {23, none},  // past the table
      {255, none},
  };
  for (const auto& c : cases) {
    DATA3.PARAMETR = c.parametr;
    EXPECT_TRUE(cyc::KeysShow(Shot(ScrB1), c.want)) << "PARAMETR " << int(c.parametr);
  }
}

// The list scrolls only as far as the selection needs and keeps its place
// while nothing is selected.
TEST_F(Plunge, ParameterViewListsEveryValueAndScrollsToTheSelection) {
  const Values values;
  const struct {
    uint8_t parametr, tlac;
    uint8_t sel, first;  // highlighted row and first visible row afterwards
  } steps[] = {
      {0, 0x00, kNoRow, 0}, {22, 0x00, 16, 4}, {13, 0x00, kNoRow, 4},
      {7, 0x01, 5, 4},      {2, 0x01, 1, 1},   {200, 0x00, kNoRow, 1},
  };
  for (const auto& c : steps) {
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB1);
    EXPECT_EQ(B1Pos, c.first) << "PARAMETR " << int(c.parametr);
    EXPECT_TRUE(SameIn(got, ListOf(values, c.sel, c.first, c.tlac & 1), cyc::ListBox(13)))
        << "PARAMETR " << int(c.parametr);
  }
  EXPECT_EQ(D1Pos, 0) << "the running view's list scrolls on its own";
}

TEST_F(Plunge, ParameterViewHelpIsTheSelectedRowsText) {
  const struct {
    uint8_t parametr, row;
  } cases[] = {{22, 16}, {1, 0}, {16, 10}, {5, kNoRow}, {9, kNoRow}, {13, kNoRow}, {99, kNoRow}};
  for (const auto& c : cases) {
    DATA3.PARAMETR = c.parametr;
    const Snapshot got = Shot(ScrB1);
    EXPECT_TRUE(SameIn(got, Drawn([&] { MsgOnFace(16, c.row); }), scr::kMessage))
        << "PARAMETR " << int(c.parametr);
  }
  // The help of the selected row differs from its neighbours'.
  DATA3.PARAMETR = 22;
  const Snapshot zoff = Shot(ScrB1);
  EXPECT_FALSE(SameIn(zoff, Drawn([] { MsgOnFace(16, 15); }), scr::kMessage));
  EXPECT_FALSE(SameIn(zoff, Drawn([] { MsgOnFace(16, kNoRow); }), scr::kMessage));
}

TEST_F(Plunge, ParameterViewWheelBesideTheListCarriesTheSelectedMultiplier) {
  const struct {
    uint8_t parametr, tlac;
    int list, z;
  } cases[] = {
      {1, 0x10, 3, 0},   // FV: 100x
      {2, 0x10, 1, 0},   // X0: 10x
      {10, 0x10, 0, 0},  // T1: none
      {1, 0x00, 0, 0},  {1, 0x20, 0, 2}, {0, 0x30, 0, 2}, {230, 0x10, 0, 0},
  };
  for (const auto& c : cases) {
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB1);
    for (const auto& [entry, mode] : {std::pair{4, c.list}, std::pair{1, c.z}}) {
      EXPECT_TRUE(cyc::WheelIs(got, entry, mode))
          << "PARAMETR " << int(c.parametr) << " TLAC " << int(c.tlac) << " wheel " << entry;
    }
  }
}

// Every phase the running view knows, and some it does not: the row, the
// dwell count in that row and the blinking marker of the approach phases.
TEST_F(Plunge, RunningViewHighlightsThePhaseRowWithTheDwellCount) {
  Put3(DATA3.LKON, 1000);  // a bar graph with the table at its middle
  bflag = 0;               // the dark phase of the blinking marker
  DATA3.TCH_STAV = 7;
  const struct {
    uint8_t aut_stav, row;
    uint8_t* dwell;
    bool blink;
  } cases[] = {
      {0, kNoRow, nullptr, false},  {1, kNoRow, nullptr, false}, {2, 4, nullptr, false},
      {3, 7, &DATA1.T1, false},     {4, 5, nullptr, false},      {5, kNoRow, nullptr, false},
      {6, 8, &DATA1.T2, false},     {7, 6, nullptr, false},      {8, 9, &DATA1.T3, false},
      {9, kNoRow, nullptr, false},  {10, 16, nullptr, false},    {11, kNoRow, nullptr, false},
      {12, 0, nullptr, false},      {13, kNoRow, nullptr, true}, {14, kNoRow, nullptr, true},
      {15, kNoRow, nullptr, false}, {20, 16, nullptr, false},    {255, kNoRow, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "AUT_STAV " << int(c.aut_stav));
    SetProgram();
    D1Pos = 0;
    DATA3.AUT_STAV = c.aut_stav;
    Values values;
    if (c.dwell == &DATA1.T1) values.v[7] = "7";
    if (c.dwell == &DATA1.T2) values.v[8] = "7";
    if (c.dwell == &DATA1.T3) values.v[9] = "7";

    const Snapshot got = Shot(ScrD1);
    const uint8_t first = c.row == 16 ? 4 : 0;
    const scr::Rect above_bar = {165, 15, 256, 186};
    EXPECT_TRUE(SameIn(got, ListOf(values, c.row, first, 1), above_bar));
    EXPECT_EQ(D1Pos, first);
    EXPECT_EQ(DATA1.T1, c.dwell == &DATA1.T1 ? 7 : 5);
    EXPECT_EQ(DATA1.T2, c.dwell == &DATA1.T2 ? 7 : 17);
    EXPECT_EQ(DATA1.T3, c.dwell == &DATA1.T3 ? 7 : 255);
    // The position marker at graph pixel 116 (x 130..138).
    EXPECT_EQ(got[188 * kFrameW + 134], c.blink ? ColFace : ColMarker);
  }
  EXPECT_EQ(B1Pos, 0) << "the parameter view's list scrolls on its own";
}

// The dwell count lives in DATA1 until the intake copies a frame that
// carries DATA1 again; a frame without it leaves the last count.
TEST_F(Plunge, IntakeRestoresTheProgrammedDwellAfterTheCount) {
  ComInitState();
  data1 program{};
  program.T1 = 20;
  program.T2 = 21;
  data3 status{};
  status.REZIM = 27;
  status.AUT_STAV = 3;  // dwell in X1
  status.TCH_STAV = 7;
  auto bytes = [](const auto& rec) {
    const auto* p = reinterpret_cast<const uint8_t*>(&rec);
    return Bytes(p, p + sizeof rec);
  };
  auto frame_u = [&] {
    Bytes d = bytes(program);
    const Bytes st = bytes(status);
    d.insert(d.end(), st.begin(), st.end());
    return Frame('U', d);
  };
  auto frame_w = [&] {  // group data and status, no program record
    Bytes d(52, 0);
    const Bytes st = bytes(status);
    d.insert(d.end(), st.begin(), st.end());
    return Frame('W', d);
  };
  // Row 7 (T1) as the list shows it, with or without its highlight.
  auto t1_row = [](const char* text, bool lit) {
    Values values;
    values.v[7] = text;
    return ListOf(values, lit ? 7 : kNoRow, 0, 1);
  };
  const scr::Rect t1 = {165, 15 + 2 + 13 * 7 - 1, 256, 15 + 13 * 8 + 1};

  cyc::Feed(frame_u());
  RecvSts(LEN);
  Screen();
  EXPECT_EQ(DATA1.T1, 7);
  EXPECT_TRUE(SameIn(scr::Snap(), t1_row("7", true), t1));

  RecvSts(LEN);  // the next pass: the same 'U' frame again
  EXPECT_EQ(DATA1.T1, 20);
  Screen();  // still in the dwell: the count again
  EXPECT_EQ(DATA1.T1, 7);

  status.AUT_STAV = 4;  // on to F2, reported in a frame without DATA1
  cyc::Feed(frame_w());
  RecvSts(LEN);
  Screen();
  EXPECT_EQ(DATA1.T1, 7) << "no DATA1 since the count";
  EXPECT_TRUE(SameIn(scr::Snap(), t1_row("7", false), t1));

  cyc::Feed(frame_u());
  RecvSts(LEN);
  Screen();
  EXPECT_EQ(DATA1.T1, 20);
  EXPECT_EQ(DATA1.T2, 21);
  EXPECT_TRUE(SameIn(scr::Snap(), t1_row("20", false), t1));
}

TEST_F(Plunge, RunningViewKeysAndTheWheelAtTheOverrideField) {
  const Keys offs = {"SET", "OFFS", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  const Keys go = {scr::kGoTo, "WSP", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  const Keys go_t = {scr::kGoTo, "WSP", nullptr, nullptr, "SET", "T", "X/Z", nullptr};
  const struct {
    uint8_t tlac, aut_stav, zpuvr, uvrate;
    Keys want;
    bool spare_wheel;
  } cases[] = {
      {0x80, 0, 0, 0, offs, true}, {0x80, 2, 0, 0, go, false},      {0x04, 0, 0, 0, go, true},
      {0x7B, 0, 0, 0, go, false},  {0x00, 0, 1, 0x10, go_t, false}, {0x84, 3, 1, 0x80, go_t, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TLAC " << int(c.tlac) << " AUT_STAV " << int(c.aut_stav));
    DATA3.TLAC = c.tlac;
    DATA3.AUT_STAV = c.aut_stav;
    DATA6.ZPUVR = c.zpuvr;
    DATA3.UVRATE = c.uvrate;
    DATA3.PARAMETR = 1;  // a running view shows no help, whatever is selected
    const Snapshot got = Shot(ScrD1);
    EXPECT_TRUE(LabelsAre(c.want));
    EXPECT_TRUE(cyc::WheelIs(got, 3, c.spare_wheel ? 0 : -1));
    EXPECT_TRUE(SameIn(got, Drawn([] { MsgOnFace(16, kNoRow); }), scr::kMessage));
  }
}

// The parameter view in full: program 3, scrolled to ZOFF while it is being
// set with its multiplier, the Z wheel's multiplier, override and offset,
// the bar graph and the ZOFF help text.
TEST_F(Plunge, ParameterViewGoldenFrame) {
  DATA3.REZIM = 26;
  DATA3.PROGRAM = 3;
  DATA3.PARAMETR = 22;
  DATA3.TLAC = 0x31;
  scr::SetAxes(12345, 20000, 18750, -3210);
  DATA3.OVRD = 95;
  Put3(DATA1.OFFS, -10);
  scr::SetBar(1000, 100, -400, 450);
  DATA3.UVRATE = 0x90;
  Put3(DATA1.LUNP2, -1250);
  Screen();
  EXPECT_EQ(B1Pos, 4);
  EXPECT_TRUE(frame::Golden("plunge_parameters"));
}

// Pictograms, lists and wheels of both views, by the layout's numbers.
TEST_F(Plunge, ElementsStandWhereTheLayoutPutsThem) {
  DATA3.PARAMETR = 1;
  DATA3.TLAC = 0x30;
  lay::ExpectPlaces(Shot(ScrB1), {
                                     lay::Badge("program badge", 10, 10, 50, 50, 7),
                                     lay::Symbols("pictogram", 65, 20, "\x30\x15\x22\x23"),
                                     lay::ListBox("list", 165, 15, 91, 13),
                                     lay::Wheel("list wheel", 148, 16, 3),
                                     lay::Wheel("Z wheel", 141, 153, 2),
                                 });
  DATA3.TLAC = 0x80;
  lay::ExpectPlaces(Shot(ScrD1), {
                                     lay::Symbols("pictogram", 65, 20, "\x30\x15\x24\x25"),
                                     lay::ListBox("list", 165, 15, 91, 13),
                                     lay::Wheel("Override wheel", 141, 93, 0),
                                 });
}

}  // namespace
