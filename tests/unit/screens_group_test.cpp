// The group grinding screens: the step list with the program name of every
// code and the two settings, the highlights and scroll positions of the two
// lists, the keys and the hand wheel by the selected row and the editing
// state, and the running view's bare frame.
#include <string>

#include "cycle_fixture.h"
#include "graphics/text.h"
#include "layout.h"
#include "messages/msg.h"
#include "screens/axes.h"
#include "screens/cycle.h"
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

const char* const kStepLabels[12] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, "TP=",   "SPE1="};
const char* const kChoices[13] = {"Pgm0", "Pgm1", "Pgm2", "Pgm3", "Pgm4", "Pgm5", "Pgm6",
                                  "Pgm7", "Pgm8", "Pgm9", "TP",   "AB",   "----"};

const scr::Rect kStepList = {25, 63, 141, 63 + 13 * 9 + 3};
const scr::Rect kChoiceList = {175, 63, 256, 63 + 13 * 9 + 3};

struct Steps {
  const char* v[12] = {"Pgm0", "Pgm1", "Pgm2", "Pgm3", "Pgm4",   "Pgm5",
                       "Pgm6", "Pgm7", "Pgm8", "Pgm9", "-1.250", "adjustable"};
};

void SetGroup() {
  for (uint8_t i = 0; i < 10; ++i) DATA4.THRDL[i] = i;
  Put3(DATA4.B_POINT, -1250);
  DATA4.SPEED_HRDL = 0;
}

class Group : public scr::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    B10APos = B10BPos = 0;
    SetGroup();
  }
  static Snapshot StepListOf(const Steps& steps, uint8_t sel, uint8_t first, uint8_t hlt) {
    return Drawn([&] { List(25, 63, 116, 9, kStepLabels, steps.v, 12, sel, &first, hlt); });
  }
  static Snapshot ChoiceListOf(uint8_t sel, uint8_t first) {
    return Drawn([&] { List(175, 63, 81, 9, kChoices, nullptr, 13, sel, &first, 0); });
  }
};

// Every program code in a step row, named or not, and both speed texts.
TEST_F(Group, StepRowsNameEveryProgramCodeAndShowTheSettings) {
  const struct {
    uint8_t codes[10];
    uint8_t speed;
    Steps want;
  } cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, {}},
      {{10, 13, 14, 11, 12, 15, 16, 255, 9, 0},
       1,
       {{"TP", "AB", "----", "?11", "?12", "?15", "?16", "?255", "Pgm9", "Pgm0", "-1.250",
         "quickly"}}},
      {{14, 14, 14, 14, 14, 14, 14, 14, 14, 14},
       200,
       {{"----", "----", "----", "----", "----", "----", "----", "----", "----", "----", "-1.250",
         "quickly"}}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 10; ++i) DATA4.THRDL[i] = c.codes[i];
    DATA4.SPEED_HRDL = c.speed;
    SCOPED_TRACE(testing::Message()
                 << "step 0 code " << int(c.codes[0]) << " speed " << int(c.speed));
    // Nothing selected shows rows 0..8, row 11 selected scrolls to rows 3..11.
    for (const auto& [parametr, sel, first] :
         {std::tuple<uint8_t, uint8_t, uint8_t>{200, kNoRow, 0}, {15, 11, 3}}) {
      B10APos = 0;
      DATA3.PARAMETR = parametr;
      const Snapshot got = Shot(ScrB10);
      EXPECT_TRUE(SameIn(got, StepListOf(c.want, sel, first, 0), kStepList))
          << "PARAMETR " << int(parametr);
    }
  }
}

// The step list follows the parameter number, the choice list the code of
// the step being set; each keeps its place while nothing is lit in it.
TEST_F(Group, HighlightsAndScrollPositionsOfBothLists) {
  const struct {
    uint8_t parametr, tlac, code;  // code: THRDL byte of the selected step
    const char* shown;             // its name in the step row
    uint8_t step, step_first, choice, choice_first;
  } seq[] = {
      {3, 0x01, 5, "Pgm5", 3, 0, 5, 0},          // editing step 3: Pgm5 in the choices
      {3, 0x00, 5, "Pgm5", 3, 0, kNoRow, 0},     // not editing: no choice
      {9, 0x01, 14, "----", 9, 1, 12, 4},        // "----" scrolls the choices to the end
      {9, 0x01, 12, "?12", 9, 1, kNoRow, 4},     // a code without a name: none, place kept
      {9, 0x01, 200, "?200", 9, 1, kNoRow, 4},   // past the map: none
      {13, 0x01, 0, nullptr, 11, 3, kNoRow, 4},  // the speed is not a step: no choice
      {10, 0x01, 0, nullptr, 10, 3, kNoRow, 4},  // nor the bypass
      {1, 0x01, 13, "AB", 1, 1, 11, 4},          // back up the steps; AB is in view
      {0, 0x01, 10, "TP", 0, 0, 10, 4},
      {2, 0x01, 2, "Pgm2", 2, 0, 2, 2},              // the choices scroll back
      {16, 0x01, 0, nullptr, kNoRow, 0, kNoRow, 2},  // past the table: nothing lit
      {255, 0x00, 0, nullptr, kNoRow, 0, kNoRow, 2},
  };
  for (const auto& c : seq) {
    SCOPED_TRACE(testing::Message() << "PARAMETR " << int(c.parametr) << " TLAC " << int(c.tlac)
                                    << " code " << int(c.code));
    SetGroup();
    Steps want;
    if (c.shown) {
      DATA4.THRDL[c.parametr] = c.code;
      want.v[c.parametr] = c.shown;
    }
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB10);
    EXPECT_EQ(B10APos, c.step_first);
    EXPECT_EQ(B10BPos, c.choice_first);
    EXPECT_TRUE(SameIn(got, StepListOf(want, c.step, c.step_first, c.tlac & 1), kStepList));
    EXPECT_TRUE(SameIn(got, ChoiceListOf(c.choice, c.choice_first), kChoiceList));
  }
}

TEST_F(Group, ParameterViewKeysAndHelpFollowTheSelectedRow) {
  auto set = [](const char* name) {
    return Keys{nullptr, nullptr, "RES", "ALL", "SET", name, nullptr, nullptr};
  };
  const struct {
    uint8_t parametr, tlac;
    Keys want;
    uint8_t help;
  } cases[] = {
      {3, 0x01, set("PGM"), 3},
      {0, 0x00, set("PGM"), 0},
      {9, 0x00, set("PGM"), 9},
      {10, 0x10, set("TP"), 10},
      {11, 0x00, set("SPE1"), 11},
      {13, 0x01, set("SPE1"), 11},
      {15, 0x00, set("SPE1"), 11},
      {16, 0x00, {nullptr, nullptr, "RES", "ALL", nullptr, nullptr, nullptr, nullptr}, kNoRow},
      {255, 0x01, {nullptr, nullptr, "RES", "ALL", nullptr, nullptr, nullptr, nullptr}, kNoRow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "PARAMETR " << int(c.parametr));
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB10);
    EXPECT_TRUE(cyc::KeysShow(got, c.want));
    EXPECT_TRUE(SameIn(got, Drawn([&] { MsgOnFace(25, c.help); }), scr::kMessage));
  }
  // The help of a step names that step.
  DATA3.PARAMETR = 3;
  EXPECT_FALSE(SameIn(Shot(ScrB10), Drawn([] { MsgOnFace(25, 4); }), scr::kMessage));
}

// Between the lists while a step is being set, left of the steps otherwise,
// with the 100x multiplier only for the bypass.
TEST_F(Group, ParameterViewHandWheelStandsByTheListBeingSet) {
  constexpr int kNone = -1;
  const struct {
    uint8_t parametr, tlac;
    int steps, choice;  // mode at HWPos 7 and 8
  } cases[] = {
      {3, 0x01, kNone, 0},  {3, 0x11, kNone, 0},  {3, 0x00, 0, kNone},
      {3, 0x10, 0, kNone},  {10, 0x10, 3, kNone}, {10, 0x11, 3, kNone},
      {10, 0x00, 0, kNone}, {11, 0x11, 0, kNone}, {200, 0x11, 0, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "PARAMETR " << int(c.parametr) << " TLAC " << int(c.tlac));
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB10);
    for (const auto& [entry, mode] : {std::pair{7, c.steps}, std::pair{8, c.choice}}) {
      EXPECT_TRUE(cyc::WheelIs(got, entry, mode)) << "wheel " << entry;
    }
  }
}

// The running view is the frame alone: badge, pictogram, axes, four empty
// keys, the message line, and the Z wheel only when Z is selected.
TEST_F(Group, RunningViewShowsTheFrameAndTheZWheel) {
  DATA3.PARAMETR = 3;  // no list and no help, whatever is selected
  const struct {
    uint8_t tlac;
    int z;  // mode at HWPos 1, -1 for none
  } cases[] = {{0x00, -1}, {0x20, -1}, {0x08, 0}, {0x28, 2}, {0xF7, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TLAC " << int(c.tlac));
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrD10);
    const Snapshot want = Drawn([&] {
      ScrBkgr();
      Label("G");
      Text(65, 20, "\x37\x38\x15\x24\x25", SYMBOL, ColInk);
      DispXAZ(kXazOverride);
      scr::ClearBtns();
      Buttons(Btns);
      if (c.z >= 0) HandWheel(HWPos[1].x, HWPos[1].y, static_cast<uint8_t>(c.z));
      Msg(57, 0);
    });
    EXPECT_TRUE(scr::Same(got, want));
    EXPECT_TRUE(scr::LabelsAre(Keys{}));
  }
}

// The parameter view in full while step 3 is being set to program 5, the
// list scrolled by an earlier selection of the speed.
TEST_F(Group, ParameterViewGoldenFrame) {
  DATA4.THRDL[3] = 5;
  DATA4.THRDL[6] = 13;
  DATA4.THRDL[7] = 14;
  DATA4.THRDL[8] = 10;
  DATA4.SPEED_HRDL = 1;
  B10APos = 3;
  DATA3.REZIM = 14;
  DATA3.PARAMETR = 3;
  DATA3.TLAC = 0x01;
  Screen();
  EXPECT_EQ(B10APos, 3);
  EXPECT_EQ(B10BPos, 0);
  EXPECT_TRUE(frame::Golden("group_parameters"));
}

// The pictogram, both lists and the wheel between or left of them, by the
// layout's numbers.
TEST_F(Group, ElementsStandWhereTheLayoutPutsThem) {
  DATA3.PARAMETR = 3;
  DATA3.TLAC = 0x01;  // editing step 3
  lay::ExpectPlaces(Shot(ScrB10), {
                                      lay::Symbols("pictogram", 65, 20, "\x37\x38\x15\x22\x23"),
                                      lay::ListBox("step list", 25, 63, 116, 9),
                                      lay::ListBox("choice list", 175, 63, 81, 9),
                                      lay::Wheel("wheel between the lists", 158, 64, 0),
                                  });
  DATA3.PARAMETR = 10;
  DATA3.TLAC = 0x10;
  lay::ExpectPlaces(Shot(ScrB10), {lay::Wheel("wheel left of the steps", 8, 64, 3)});
}

}  // namespace
