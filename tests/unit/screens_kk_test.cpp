// The concave/convex program's screens: the parameter view's four listed
// rows with the circle diameters in three decimals, its keys and wheels by
// the selection and the axis, and the running view's highlight (INC while a
// value is set, else the spark-out row with its count), its reset key by the
// other axis's position and its wheels.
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
using scr::Put3;
using scr::SameIn;
using scr::Snapshot;

const char* const kLabels[5] = {"INC=", "DW=", "PRUM=", "DIAPR=", "E="};

struct Values {
  const char* v[5] = {"-3", "12", "25.400", "-0.125", "1.005"};
};

void SetProgram() {
  DATA1.F3[0] = 0x7F;  // the high byte is not the increment
  DATA1.F3[1] = 0xFD;
  DATA1.T1 = 12;
  Put3(DATA1.X1, 25400);
  Put3(DATA1.X3, -125);
  Put3(DATA1.X2, 1005);
}

class ConcaveConvex : public scr::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetProgram();
  }
  // The list box of rows `rows` with highlight sel, drawn from our texts on
  // the screen's face, so a fifth row or a taller box shows.
  static Snapshot ListOf(const Values& values, uint8_t rows, uint8_t sel, uint8_t hlt) {
    return Drawn([&] {
      ScrBkgr();
      List(165, 15, 91, 5, kLabels, values.v, rows, sel, nullptr, hlt);
    });
  }
};

TEST_F(ConcaveConvex, ParameterViewKeysFollowTheSelection) {
  auto set = [](const char* name) {
    return Keys{nullptr, nullptr, nullptr, nullptr, "SET", name, "X/Z", nullptr};
  };
  const Keys prum = {nullptr, nullptr, "RES", "PRUM", "SET", "PRUM", "X/Z", nullptr};
  const Keys none = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr};
  const struct {
    uint8_t parametr;
    Keys want;
  } cases[] = {
      {0, set("INC")},   {1, set("DW")}, {2, prum},
      {3, set("DIAPR")}, {4, set("E")},  {5, none},  // past the table
      {255, none},
  };
  for (const auto& c : cases) {
    DATA3.PARAMETR = c.parametr;
    EXPECT_TRUE(cyc::KeysShow(Shot(ScrKKP), c.want)) << "PARAMETR " << int(c.parametr);
  }
}

// Four rows in a box four rows high; "E=" is selectable but not listed and
// has no help text.
TEST_F(ConcaveConvex, ParameterViewListsFourRowsWithTheSelectedHelp) {
  const Values values;
  const struct {
    uint8_t parametr, tlac, sel;
  } cases[] = {
      {0, 0x00, 0}, {1, 0x01, 1}, {2, 0x00, 2}, {3, 0x01, 3}, {4, 0x00, kNoRow}, {5, 0x01, kNoRow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "PARAMETR " << int(c.parametr));
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrKKP);
    EXPECT_TRUE(SameIn(got, ListOf(values, 4, c.sel, c.tlac & 1), cyc::ListBox(5)));
    EXPECT_TRUE(SameIn(got, Drawn([&] { MsgOnFace(15, c.sel); }), scr::kMessage));
  }
  // The help of a listed row is really there.
  DATA3.PARAMETR = 3;
  EXPECT_FALSE(SameIn(Shot(ScrKKP), Drawn([] { MsgOnFace(15, kNoRow); }), scr::kMessage));
}

TEST_F(ConcaveConvex, ParameterViewWheelBesideTheListOrTheZReadOut) {
  constexpr int kNone = -1;
  const struct {
    uint8_t parametr, tlac;
    int list, z, x;
  } cases[] = {
      {2, 0x10, 1, kNone, kNone},  // PRUM: 10x
      {1, 0x10, 0, kNone, kNone},  // DW: none
      {0, 0x00, 0, kNone, kNone}, {0, 0x20, 0, kNone, kNone}, {0, 0x08, kNone, 0, kNone},
      {2, 0x38, kNone, 2, kNone}, {9, 0x10, 0, kNone, kNone},  // past the table: no multiplier
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "PARAMETR " << int(c.parametr) << " TLAC " << int(c.tlac));
    DATA3.PARAMETR = c.parametr;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrKKP);
    EXPECT_TRUE(WheelIs(got, 4, c.list));
    EXPECT_TRUE(WheelIs(got, 1, c.z));
    EXPECT_TRUE(WheelIs(got, 0, c.x));
  }
}

TEST_F(ConcaveConvex, RunningViewHighlightsIncWhileSettingElseTheSparkOutCount) {
  const struct {
    uint8_t tlac, aut_stav, row;
    bool counted;
  } cases[] = {
      {0x01, 4, 0, false},        {0x01, 0, 0, false},      {0x00, 4, 1, true},
      {0x08, 4, 1, true},         {0x00, 3, kNoRow, false}, {0x00, 0, kNoRow, false},
      {0x00, 255, kNoRow, false},
  };
  DATA3.TCH_STAV = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TLAC " << int(c.tlac) << " AUT_STAV " << int(c.aut_stav));
    SetProgram();
    DATA3.TLAC = c.tlac;
    DATA3.AUT_STAV = c.aut_stav;
    DATA3.PARAMETR = 1;
    Values values;
    if (c.counted) values.v[1] = "2";
    const Snapshot got = Shot(ScrKK);
    EXPECT_TRUE(SameIn(got, ListOf(values, 5, c.row, c.tlac & 1), cyc::ListBox(5)));
    EXPECT_EQ(DATA1.T1, c.counted ? 2 : 12);
    EXPECT_TRUE(SameIn(got, Drawn([] { MsgOnFace(15, kNoRow); }), scr::kMessage))
        << "no help in the running view";
  }
}

// F2 resets the selected axis only while the other stands at zero; F3 is
// always the increment.
TEST_F(ConcaveConvex, RunningViewKeys) {
  auto keys = [](const char* f1a, const char* f1b, const char* axis) {
    return Keys{f1a, f1b, axis ? "RES" : nullptr, axis, "SET", "INC", "X/Z", nullptr};
  };
  const struct {
    uint8_t tlac, aut_stav;
    int32_t xosa, zosa;
    Keys want;
  } cases[] = {
      {0x08, 0, 0, 500, keys(scr::kGoTo, "WSP", "Z")},
      {0x08, 0, 1, 0, keys(scr::kGoTo, "WSP", nullptr)},
      {0x08, 0, -1, 0, keys(scr::kGoTo, "WSP", nullptr)},
      {0x00, 0, 1, 15, keys(scr::kGoTo, "WSP", "X")},
      {0x00, 0, 0, 0, keys(scr::kGoTo, "WSP", "X")},
      {0x00, 0, 0, 16, keys(scr::kGoTo, "WSP", nullptr)},
      {0x00, 0, 0, -1, keys(scr::kGoTo, "WSP", nullptr)},
      {0x00, 0, 0, 0x10000F, keys(scr::kGoTo, "WSP", nullptr)},
      {0x80, 0, 0, 99, keys("SET", "OFFS", nullptr)},
      {0x88, 4, 0, 99, keys(scr::kGoTo, "WSP", "Z")},
      {0x01, 2, 5, 5, keys(scr::kGoTo, "WSP", "X")},
  };
  DATA6.ZPUVR = 1;  // no "SET"/"T" key here, whatever the ends say
  DATA3.UVRATE = 0x90;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "TLAC " << int(c.tlac) << " XOSA " << c.xosa << " ZOSA " << c.zosa);
    DATA3.TLAC = c.tlac;
    DATA3.AUT_STAV = c.aut_stav;
    Put3(DATA3.XOSA, c.xosa);
    Put3(DATA3.ZOSA, c.zosa);
    const Snapshot got = Shot(ScrKK);
    EXPECT_TRUE(LabelsAre(c.want));
    EXPECT_TRUE(cyc::KeysShow(got, c.want));
  }
}

TEST_F(ConcaveConvex, RunningViewWheelBesideTheSelectedAxis) {
  constexpr int kNone = -1;
  const struct {
    uint8_t tlac;
    int x, z;
  } cases[] = {
      {0x00, 0, kNone}, {0x10, 1, kNone}, {0x20, 0, kNone},
      {0x08, kNone, 0}, {0x28, kNone, 2}, {0x19, kNone, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TLAC " << int(c.tlac));
    DATA3.TLAC = c.tlac;
    DATA3.PARAMETR = 2;
    const Snapshot got = Shot(ScrKK);
    EXPECT_TRUE(WheelIs(got, 0, c.x));
    EXPECT_TRUE(WheelIs(got, 1, c.z));
    EXPECT_TRUE(WheelIs(got, 4, kNone)) << "none beside the list";
  }
}

// The parameter view in full: PRUM selected while it is set, with the list
// wheel's multiplier, the axes with override and offset, the bar graph and
// the PRUM help text.
TEST_F(ConcaveConvex, ParameterViewGoldenFrame) {
  DATA3.REZIM = 15;
  DATA3.PARAMETR = 2;
  DATA3.TLAC = 0x11;
  scr::SetAxes(12700, 20000, 7300, -2500);
  DATA3.OVRD = 80;
  Put3(DATA1.OFFS, 5);
  scr::SetBar(1000, 250, -300, 300);
  Screen();
  EXPECT_TRUE(frame::Golden("kk_parameters"));
}

// Pictograms, lists and wheels of both views, by the layout's numbers: the
// parameter view's box shrinks to its four rows.
TEST_F(ConcaveConvex, ElementsStandWhereTheLayoutPutsThem) {
  DATA3.PARAMETR = 2;  // PRUM, with the multiplier of mode 1
  DATA3.TLAC = 0x10;
  lay::ExpectPlaces(Shot(ScrKKP), {
                                      lay::Symbols("pictogram", 65, 20, "\x31\x32\x15\x22\x23"),
                                      lay::ListBox("list", 165, 15, 91, 4),
                                      lay::Wheel("list wheel", 148, 16, 1),
                                  });
  lay::ExpectPlaces(Shot(ScrKK), {
                                     lay::Symbols("pictogram", 65, 20, "\x31\x32\x15\x24\x25"),
                                     lay::ListBox("list", 165, 15, 91, 5),
                                     lay::Wheel("X wheel", 141, 63, 1),
                                 });
}

}  // namespace
