// The touch-in screens: badge, pictogram and read-outs of each of the four,
// the one-row FV list, the F2 label, list and message line by touch-in step
// in the parameter views, the learning warning and what outranks it, the
// hand wheels of each screen and the running views' keys.
#include "cycle_fixture.h"
#include "graphics/draw.h"
#include "graphics/text.h"
#include "layout.h"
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

const char* const kFvLabel[1] = {"FV="};
const char* const kFvValue[1] = {"-12.345"};

class TouchIn : public scr::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Put3(DATA1.FV, -12345);
    Put3(DATA1.X0, 777);
  }
  // The FV row as it must look: no highlight, whatever the style.
  static Snapshot FvList() {
    return Drawn([] { List(165, 15, 91, 1, kFvLabel, kFvValue, 1, kNoRow, nullptr, 1); });
  }
  static Snapshot Face() { return Drawn(ScrBkgr); }
};

constexpr scr::Rect kPictogram = {65, 20, 160, 45};
// The X and Z read-outs left of the wheels, with the place of the Override
// and Offset fields between them.
constexpr scr::Rect kReadOuts = {8, 56, 140, 180};

// Every screen: "#" and the program digit, its tiles and the sign of its
// view, read-outs without the Override and Offset fields, and FV listed
// alone without a highlight, whatever parameter is selected.
TEST_F(TouchIn, EachScreenShowsItsBadgePictogramReadOutsAndTheFvRow) {
  const struct {
    const char* name;
    ScreenFn screen;
    const char* pictogram;
  } screens[] = {
      {"ScrB3", ScrB3, "\x30\x15\x22\x23"},
      {"ScrB4", ScrB4, "\x31\x32\x15\x22\x23"},
      {"ScrD3", ScrD3, "\x30\x15\x24\x25"},
      {"ScrD4", ScrD4, "\x31\x32\x15\x24\x25"},
  };
  DATA3.PROGRAM = 6;
  DATA3.PARAMETR = 1;  // FV in the table: still not highlighted
  DATA3.TLAC = 0x01;   // the active highlight style
  Put3(DATA3.XOSA, 4321);
  Put3(DATA3.ZOSA, -987);
  DATA3.OVRD = 90;
  Put3(DATA1.OFFS, 55);
  const Snapshot badge = Drawn([] {
    ScrBkgr();
    Label("#6");
  });
  const Snapshot readouts = Drawn([] {
    ScrBkgr();
    DispXAZ(0);
  });
  for (const auto& sc : screens) {
    SCOPED_TRACE(sc.name);
    const Snapshot got = Shot(sc.screen);
    EXPECT_TRUE(SameIn(got, badge, cyc::kBadge));
    const char* pictogram = sc.pictogram;
    EXPECT_TRUE(SameIn(got, Drawn([&] {
                         ScrBkgr();
                         Text(65, 20, pictogram, SYMBOL, ColInk);
                       }),
                       kPictogram));
    EXPECT_TRUE(SameIn(got, readouts, kReadOuts));
    EXPECT_TRUE(SameIn(got, FvList(), cyc::ListBox(1)));
    // Nothing of X0 nor a second row below the box.
    EXPECT_TRUE(SameIn(got, Face(), {165, 34, 256, 60}));
  }
}

// F2, the list and the message line follow the touch-in step; only ScrB3
// names the selected axis under "RES".
TEST_F(TouchIn, ParameterViewsFollowTheTouchInStep) {
  const Keys none = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  auto f2 = [](const char* top, const char* under) {
    return Keys{nullptr, nullptr, top, under, nullptr, nullptr, "X/Z", nullptr};
  };
  const struct {
    uint8_t tch_stav, tlac;
    Keys b3, b4;
    bool list, learning;
  } cases[] = {
      {0, 0x00, f2("Start", "tch"), f2("Start", "tch"), true, false},
      {1, 0x08, f2("Wait", "tch"), f2("Wait", "tch"), false, false},
      {2, 0x00, none, none, false, false},
      {3, 0x08, f2("RES", "Z"), f2("RES", "X"), false, true},
      {3, 0x00, f2("RES", "X"), f2("RES", "X"), false, true},
      {4, 0x08, f2("End", "tch"), f2("End", "tch"), false, true},
      {5, 0x00, none, none, false, false},
      {7, 0x08, none, none, false, false},
      {255, 0xFF, none, none, false, false},
  };
  DATA3.PARAMETR = 1;  // no help text appears for it
  const Snapshot list = FvList(), face = Face();
  const Snapshot learning = Drawn([] { MsgOnFace(200, 122); });
  const Snapshot quiet = Drawn([] { MsgOnFace(0, 0); });
  for (const auto& c : cases) {
    DATA3.TCH_STAV = c.tch_stav;
    DATA3.TLAC = c.tlac;
    for (const auto& [screen, keys] : {std::pair{&ScrB3, c.b3}, std::pair{&ScrB4, c.b4}}) {
      SCOPED_TRACE(testing::Message() << (screen == &ScrB3 ? "ScrB3" : "ScrB4") << " TCH_STAV "
                                      << int(c.tch_stav) << " TLAC " << int(c.tlac));
      const Snapshot got = Shot(screen);
      EXPECT_TRUE(LabelsAre(keys));
      EXPECT_TRUE(cyc::KeysShow(got, keys));
      EXPECT_TRUE(SameIn(got, c.list ? list : face, cyc::ListBox(1)));
      EXPECT_TRUE(SameIn(got, c.learning ? learning : quiet, scr::kMessage));
    }
  }
}

// The warning drawn the way the line shows a warning, from its own text, and
// the controller's messages that take its place.
TEST_F(TouchIn, LearningWarningAndWhatOutranksIt) {
  const Snapshot learning = Drawn([] {
    ScrBkgr();
    Box(8, 203, 261, 229);
    FillWin(10, 205, 260, 228, ColAccent);
    CText(135, 210, "R94 is learning", SMALL, ColInk);
  });
  DATA3.TCH_STAV = 3;
  EXPECT_TRUE(SameIn(Shot(ScrB3), learning, scr::kMessage));
  DATA3.TCH_STAV = 4;
  EXPECT_TRUE(SameIn(Shot(ScrB4), learning, scr::kMessage));

  const struct {
    uint8_t erro, bity;
    bool com_err;
  } outranking[] = {{22, 0, false}, {105, 0, false}, {0, 1, false}, {0, 0, true}};
  for (const auto& c : outranking) {
    SCOPED_TRACE(testing::Message()
                 << "ERROD " << int(c.erro) << " BITY " << int(c.bity) << " ComErr " << c.com_err);
    DATA3.ERROD = c.erro;
    DATA3.BITY = c.bity;
    ComErr = c.com_err ? 1 : 0;
    const Snapshot want = Drawn([] { MsgOnFace(0, 0); });
    EXPECT_TRUE(SameIn(Shot(ScrB3), want, scr::kMessage));
    EXPECT_FALSE(SameIn(want, learning, scr::kMessage));
  }
}

// Mode of each wheel beside the X and the Z read-out, or none.
TEST_F(TouchIn, EachScreenPutsItsWheels) {
  constexpr int kNone = -1;
  const struct {
    const char* name;
    ScreenFn screen;
    uint8_t tch_stav, tlac;
    int x, z;
  } cases[] = {
      {"ScrB3", ScrB3, 0, 0x00, kNone, 0},     {"ScrB3", ScrB3, 0, 0x30, kNone, 2},
      {"ScrB3", ScrB3, 3, 0x08, 0, 0},         {"ScrB3", ScrB3, 3, 0x30, 1, 2},
      {"ScrB3", ScrB3, 4, 0x30, kNone, 2},     {"ScrB4", ScrB4, 3, 0x08, kNone, 0},
      {"ScrB4", ScrB4, 3, 0x00, kNone, kNone}, {"ScrB4", ScrB4, 0, 0x38, kNone, 2},
      {"ScrB4", ScrB4, 0, 0x30, kNone, kNone}, {"ScrD3", ScrD3, 3, 0x00, kNone, 0},
      {"ScrD3", ScrD3, 0, 0x30, kNone, 2},     {"ScrD4", ScrD4, 0, 0x28, kNone, 2},
      {"ScrD4", ScrD4, 3, 0x30, kNone, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.name << " TCH_STAV " << int(c.tch_stav) << " TLAC " << int(c.tlac));
    DATA3.TCH_STAV = c.tch_stav;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(c.screen);
    for (const auto& [entry, mode] : {std::pair{0, c.x}, std::pair{1, c.z}}) {
      EXPECT_TRUE(cyc::WheelIs(got, entry, mode)) << "wheel " << entry;
    }
    // No wheel beside the list or the Override field.
    EXPECT_TRUE(SameIn(got, Face(), cyc::WheelAt(4)));
    EXPECT_TRUE(SameIn(got, Face(), cyc::WheelAt(3)));
  }
}

// F1 adjusts before the cycle while TLAC bit 7 is set, DispTlacT may add
// F3; the FV row at every step and never a help or learning text.
TEST_F(TouchIn, RunningViewsKeysListAndQuietMessageLine) {
  const Keys adj = {"SET", "ADJ", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  const Keys go = {scr::kGoTo, "WSP", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  const Keys go_t = {scr::kGoTo, "WSP", nullptr, nullptr, "SET", "T", "X/Z", nullptr};
  const struct {
    uint8_t tlac, aut_stav, tch_stav, zpuvr, uvrate;
    Keys want;
  } cases[] = {
      {0x80, 0, 0, 0, 0, adj},     {0x80, 1, 3, 0, 0, go},    {0x7F, 0, 4, 0, 0, go},
      {0x00, 0, 1, 1, 0x10, go_t}, {0x88, 0, 255, 0, 0, adj},
  };
  DATA3.PARAMETR = 1;
  const Snapshot list = FvList();
  const Snapshot quiet = Drawn([] { MsgOnFace(0, 0); });
  for (const auto& c : cases) {
    DATA3.TLAC = c.tlac;
    DATA3.AUT_STAV = c.aut_stav;
    DATA3.TCH_STAV = c.tch_stav;
    DATA6.ZPUVR = c.zpuvr;
    DATA3.UVRATE = c.uvrate;
    for (const auto& [name, screen] : {std::pair{"ScrD3", &ScrD3}, std::pair{"ScrD4", &ScrD4}}) {
      SCOPED_TRACE(testing::Message() << name << " TLAC " << int(c.tlac) << " AUT_STAV "
                                      << int(c.aut_stav) << " TCH_STAV " << int(c.tch_stav));
      const Snapshot got = Shot(screen);
      EXPECT_TRUE(LabelsAre(c.want));
      EXPECT_TRUE(cyc::KeysShow(got, c.want));
      EXPECT_TRUE(SameIn(got, list, cyc::ListBox(1)));
      EXPECT_TRUE(SameIn(got, quiet, scr::kMessage));
    }
  }
}

// The plunge parameter view in full while the controller learns: program 4,
// F2 resetting Z, both wheels with their multipliers, the bar graph and the
// warning.
TEST_F(TouchIn, LearningParameterViewGoldenFrame) {
  DATA3.REZIM = 4;
  DATA3.PROGRAM = 4;
  DATA3.TCH_STAV = 3;
  DATA3.TLAC = 0x38;
  scr::SetAxes(1250, 20000, 18750, -3210);
  scr::SetBar(1000, 300, -400, 450);
  Screen();
  EXPECT_TRUE(frame::Golden("touchin_learning"));
}

// The pictograms of the four screens and the one-row list, by the layout's
// numbers.
TEST_F(TouchIn, ElementsStandWhereTheLayoutPutsThem) {
  const struct {
    ScreenFn screen;
    const char* pictogram;
  } cases[] = {
      {ScrB3, "\x30\x15\x22\x23"},
      {ScrB4, "\x31\x32\x15\x22\x23"},
      {ScrD3, "\x30\x15\x24\x25"},
      {ScrD4, "\x31\x32\x15\x24\x25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pictogram);
    lay::ExpectPlaces(Shot(c.screen), {
                                          lay::Symbols("pictogram", 65, 20, c.pictogram),
                                          lay::ListBox("list", 165, 15, 91, 1),
                                      });
  }
}

}  // namespace
