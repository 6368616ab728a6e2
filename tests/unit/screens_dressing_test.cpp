// The dressing screens: the dressing kind's title, list, bracket and keys,
// the EXC value read across three program bytes, both axis wheels, the
// dressing reversal points on the bar graph, and the dressing data view's
// rows, keys, help and the wheel that never shows a multiplier.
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
using scr::Rect;
using scr::SameIn;
using scr::Snapshot;

const char* const kDiaLabels[2] = {"DIAPR=", "EXC="};
const char* const kB11Labels[3] = {"ABI=", "KAUD=", "NXD="};

constexpr Rect kTitle = {100, 8, 262, 22};
constexpr Rect kDiaList = {165, 25, 256, 54};
constexpr Rect kBracket = {240, 60, 266, 182};
constexpr Rect kBar = {8, 182, 262, 201};

class Dressing : public scr::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Put3(DATA1.X3, 12345);
    DATA1.UVR = 0x00, DATA1.AXIA = 0x30, DATA1.ORZ1 = 0x39;  // EXC 12.345
    DATA5.ABI = 5, DATA5.KAUD = 200, DATA5.NXD = 255;
  }
  static void Kind(uint8_t var_last) { DATA3.VAR[2] = var_last; }
  static Snapshot DiaList(const char* diapr, const char* exc, uint8_t hlt) {
    const char* values[2] = {diapr, exc};
    return Drawn([&] { List(165, 25, 91, 2, kDiaLabels, values, 2, kNoRow, nullptr, hlt); });
  }
  static Snapshot Title(const char* text) {
    return Drawn([&] {
      ScrBkgr();
      CText(185, 10, text, SYSTEM, 0);
    });
  }
};

TEST_F(Dressing, E1KeysFollowTheKindAndTheTlacBits) {
  const char* go = scr::kGoTo;
  const struct {
    uint8_t var[3], tlac;
    Keys want;
  } cases[] = {
      {{0, 0, 0}, 0x00, {go, "DIA", "RES", "DIA", nullptr, nullptr, "X/Z", nullptr}},
      {{0, 0, 0}, 0x01, {go, "DIA", "RES", "DIA", nullptr, nullptr, "X/Z", nullptr}},
      {{0, 0, 0}, 0x08, {go, "DIA", "RES", "Z", nullptr, nullptr, "X/Z", nullptr}},
      // Only the last byte of VAR tells the kind.
      {{0xFF, 0xFF, 0}, 0x00, {go, "DIA", "RES", "DIA", nullptr, nullptr, "X/Z", nullptr}},
      {{0, 0, 1}, 0x00, {go, "DIA", nullptr, nullptr, "RES", nullptr, "X/Z", nullptr}},
      {{0, 0, 0x80}, 0xF6, {go, "DIA", nullptr, nullptr, "RES", nullptr, "X/Z", nullptr}},
      {{0, 0, 1}, 0x01, {go, "DIA", "RES", "DIA", "RES", nullptr, "X/Z", nullptr}},
      {{0, 0, 1}, 0x08, {go, "DIA", "RES", "Z", "RES", nullptr, "X/Z", nullptr}},
      {{0, 0, 1}, 0x09, {go, "DIA", "RES", "Z", "RES", nullptr, "X/Z", nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "VAR[2] " << int(c.var[2]) << " TLAC " << int(c.tlac));
    for (int i = 0; i < 3; ++i) DATA3.VAR[i] = c.var[i];
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrE1);
    EXPECT_TRUE(LabelsAre(c.want));
    EXPECT_TRUE(cyc::KeysShow(got, c.want));
  }
}

// Linear dressing: its title alone. Concave/convex: its title, both values
// without a highlight whatever is selected, and the bracket.
TEST_F(Dressing, E1ShowsTheKindsTitleListAndBracket) {
  DATA3.PARAMETR = 1;  // not an index of this list
  Kind(0);
  Snapshot got = Shot(ScrE1);
  EXPECT_TRUE(SameIn(got, Title("Linear dressing"), kTitle));
  EXPECT_TRUE(SameIn(got, Drawn(ScrBkgr), kDiaList));
  EXPECT_TRUE(SameIn(got, Drawn(ScrBkgr), kBracket));

  for (const uint8_t tlac : {0x00, 0x01}) {
    SCOPED_TRACE(testing::Message() << "TLAC " << int(tlac));
    DATA3.TLAC = tlac;
    Kind(1);
    got = Shot(ScrE1);
    EXPECT_TRUE(SameIn(got, Title("K/K dressing"), kTitle));
    EXPECT_TRUE(SameIn(got, DiaList("12.345", "12.345", tlac), kDiaList));
    const Snapshot bracket = Drawn([] {
      ScrBkgr();
      HLine(250, 260, 90, 0);
      VLine(250, 90, 160, 0);
      HLine(250, 260, 160, 0);
    });
    EXPECT_TRUE(SameIn(got, bracket, kBracket));
  }
  EXPECT_EQ(frame::Px(250, 125), 0);
  EXPECT_EQ(frame::Px(260, 90), 0);
  EXPECT_EQ(frame::Px(260, 160), 0);
  EXPECT_EQ(frame::Px(261, 90), ColFace);
}

// EXC is UVR, AXIA and ORZ1 read as one signed 3-byte number, so ORZ1 moves
// its last digits and UVR its sign.
TEST_F(Dressing, E1ExcSpansUvrAxiaAndOrz1) {
  Kind(1);
  const struct {
    uint8_t uvr, axia, orz1;
    const char* exc;
  } cases[] = {
      {0x00, 0x30, 0x39, "12.345"}, {0x00, 0x30, 0x3A, "12.346"},    {0x00, 0x30, 0x00, "12.288"},
      {0xFF, 0xFF, 0xFF, "-0.001"}, {0x80, 0x00, 0x00, "-8388.608"},
  };
  for (const auto& c : cases) {
    DATA1.UVR = c.uvr, DATA1.AXIA = c.axia, DATA1.ORZ1 = c.orz1;
    EXPECT_TRUE(SameIn(Shot(ScrE1), DiaList("12.345", c.exc, 0), kDiaList)) << c.exc;
  }
  Put3(DATA1.X3, -7);
  EXPECT_TRUE(SameIn(Shot(ScrE1), DiaList("-0.007", "-8388.608", 0), kDiaList));
}

TEST_F(Dressing, E1DrawsBothAxisWheelsWithTheirMultipliers) {
  const struct {
    uint8_t tlac, x, z;
  } cases[] = {{0x00, 0, 0}, {0x10, 1, 0}, {0x20, 0, 2}, {0x30, 1, 2}, {0xCF, 0, 0}};
  for (const uint8_t kind : {0, 1})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " TLAC " << int(c.tlac));
      Kind(kind);
      DATA3.TLAC = c.tlac;
      const Snapshot got = Shot(ScrE1);
      for (const auto& [entry, mode] : {std::pair{0, c.x}, std::pair{1, c.z}}) {
        EXPECT_TRUE(cyc::WheelIs(got, entry, mode)) << "wheel " << entry;
      }
      // Only the title reaches into the place of the list's wheel.
      EXPECT_TRUE(SameIn(got, Title(kind ? "K/K dressing" : "Linear dressing"), cyc::WheelAt(4)));
    }
}

// Both screens put the dressing reversal points on the bar graph, not the
// grinding ones; ScrE1 shows only error texts, no help.
TEST_F(Dressing, BothScreensShowTheDressingReversalPoints) {
  scr::SetBar(1000, 100, -400, 450);
  Put3(DATA3.LUOROV, -150);
  Put3(DATA3.PUOROV, 300);
  DATA3.UVRATE = 0x90;
  auto bar = [](uint8_t mode) {
    return Drawn([&] {
      ScrBkgr();
      DispZBarGraph(mode);
    });
  };
  const Snapshot dressing = bar(1);
  ASSERT_FALSE(SameIn(dressing, bar(0), kBar));
  DATA3.PARAMETR = 0;
  for (auto* screen : {ScrE1, ScrB11}) EXPECT_TRUE(SameIn(Shot(screen), dressing, kBar));

  EXPECT_TRUE(SameIn(Shot(ScrE1), Drawn([] { MsgOnFace(64, 0); }), scr::kMessage));
  DATA3.ERROD = 3;
  const Snapshot error = Shot(ScrE1);
  EXPECT_TRUE(SameIn(error, Drawn([] { MsgOnFace(64, 0); }), scr::kMessage));
  EXPECT_FALSE(SameIn(error, Drawn(ScrBkgr), scr::kMessage)) << "the error is shown";
}

// The selected dressing value: its row, RES and SET over its name and its
// help; an index without a row (or past the table) shows none of them.
TEST_F(Dressing, B11RowKeysAndHelpFollowTheSelection) {
  const char* values[3] = {"5", "200", "255"};
  auto keys = [](const char* name) {
    return Keys{nullptr, nullptr, "RES", name, "SET", name, nullptr, nullptr};
  };
  const struct {
    uint8_t parametr, tlac, row;
    Keys want;
  } cases[] = {
      {0, 0x00, 0, keys("ABI")},  {1, 0x00, 1, keys("KAUD")},  {1, 0x01, 1, keys("KAUD")},
      {2, 0x01, 2, keys("NXD")},  {3, 0x00, kNoRow, Keys{}},   {15, 0x01, kNoRow, Keys{}},
      {16, 0x00, kNoRow, Keys{}}, {255, 0x00, kNoRow, Keys{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "PARAMETR " << int(c.parametr) << " TLAC " << int(c.tlac));
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrB11);
    EXPECT_TRUE(cyc::KeysShow(got, c.want));
    const Snapshot list =
        Drawn([&] { List(165, 15, 91, 3, kB11Labels, values, 3, c.row, nullptr, c.tlac & 1); });
    EXPECT_TRUE(SameIn(got, list, cyc::ListBox(3)));
    EXPECT_TRUE(SameIn(got, Drawn([&] { MsgOnFace(26, c.row); }), scr::kMessage));
  }
  // Each row's help is its own.
  DATA3.PARAMETR = 1;
  const Snapshot kaud = Shot(ScrB11);
  EXPECT_FALSE(SameIn(kaud, Drawn([] { MsgOnFace(26, 0); }), scr::kMessage));
  EXPECT_FALSE(SameIn(kaud, Drawn([] { MsgOnFace(26, kNoRow); }), scr::kMessage));
}

TEST_F(Dressing, B11WheelBesideTheListNeverShowsAMultiplier) {
  for (const uint8_t tlac : {0x00, 0x10, 0x30, 0xFF}) {
    SCOPED_TRACE(testing::Message() << "TLAC " << int(tlac));
    DATA3.TLAC = tlac;
    DATA3.PARAMETR = 0;
    const Snapshot got = Shot(ScrB11);
    const Snapshot want = Drawn([] {
      ScrBkgr();
      HandWheel(HWPos[4].x, HWPos[4].y, 0);
    });
    EXPECT_TRUE(SameIn(got, want, cyc::WheelAt(4)));
    EXPECT_TRUE(SameIn(got, Drawn(ScrBkgr), cyc::WheelAt(0)));
    EXPECT_TRUE(SameIn(got, Drawn(ScrBkgr), cyc::WheelAt(1)));
  }
}

// The concave/convex dressing screen in full through the dispatcher: both
// values, F2 while a value is set, both multipliers and the dressing
// reversal points.
TEST_F(Dressing, ConcaveConvexGoldenFrame) {
  DATA3.REZIM = 1;
  Kind(1);
  DATA3.TLAC = 0x31;
  scr::SetAxes(52000, 60000, 59000, -1500);
  Put3(DATA3.LKON, 1000);
  Put3(DATA3.ZOSX, 100);
  Put3(DATA3.LUOROV, -300);
  Put3(DATA3.PUOROV, 350);
  DATA3.UVRATE = 0x30;
  DATA1.ORZ1 = 0x3A;
  Screen();
  EXPECT_TRUE(frame::Golden("dressing_concave_convex"));
}

// The pictograms, the two lists and the list's wheel, by the layout's
// numbers.
TEST_F(Dressing, ElementsStandWhereTheLayoutPutsThem) {
  Kind(1);  // concave/convex: the list under the title
  lay::ExpectPlaces(Shot(ScrE1), {
                                     lay::Symbols("pictogram", 65, 20, "\x36"),
                                     lay::ListBox("dressing list", 165, 25, 91, 2),
                                 });
  lay::ExpectPlaces(Shot(ScrB11), {
                                      lay::Symbols("pictogram", 65, 20, "\x36\x15\x22\x23"),
                                      lay::ListBox("list", 165, 15, 91, 3),
                                      lay::Wheel("list wheel", 148, 16, 0),
                                  });
}

}  // namespace
