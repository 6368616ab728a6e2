// The frame the cycle screens share: the program badge, the pictogram tiles,
// the soft-key conventions of both views, the hand wheels and their bits, the
// selected record of a table and the phase lookup with its dwell count.
#include <algorithm>

#include "cycle_fixture.h"
#include "graphics/text.h"
#include "screens/cycle.h"

namespace {

using scr::Drawn;
using scr::Keys;
using scr::LabelsAre;
using scr::SameIn;
using scr::Snapshot;

class CycleFrame : public scr::ScreenTest {};

TEST_F(CycleFrame, BadgeIsTheTypeLetterAndTheProgramDigit) {
  const struct {
    char letter;
    uint8_t program;
    const char* want;
  } cases[] = {{'P', 3, "P3"}, {'A', 3, "A3"}, {'#', 3, "#3"}, {'W', 0, "W0"}, {'P', 9, "P9"}};
  for (const auto& c : cases) {
    DATA3.PROGRAM = c.program;
    // Label draws the finished text as the reference, so PROGRAM 3 with 'P' must look like P3; the
    // comparison covers the badge area alone.
    const Snapshot got = Drawn([&] { ProgramLabel(c.letter); });
    EXPECT_TRUE(SameIn(got, Drawn([&] { Label(c.want); }), cyc::kBadge)) << c.want;
  }
}

// The tiles stand side by side from x 65, then a 5-pixel blank, then the sign.
TEST_F(CycleFrame, PictogramIsTilesSpacerAndSign) {
  const struct {
    const char* tiles;
    const char* sign;
    std::string codes;  // the glyphs after the spacer
  } cases[] = {
      {kTilesPlunge, kSignParameters, "\x30|\x22\x23"},
      {kTilesLongitudinal, kSignRunning, "\x31\x32|\x24\x25"},
      {kTilesGroup, kSignParameters, "\x37\x38|\x22\x23"},
      {kTilesDressing, nullptr, "\x36"},
  };
  for (const auto& c : cases) {
    const Snapshot got = Drawn([&] { Pictogram(c.tiles, c.sign); });
    const Snapshot want = Drawn([&] {
      unsigned x = 65;
      for (const char g : c.codes) {
        // The bar is a placeholder and not a glyph: it moves x on by the 5 blank pixels, while
        // Char returns the x where the next tile starts.
        if (g == '|')
          x += 5;
        else
          x = Char(x, 20, g, SYMBOL, ColInk);
      }
    });
    EXPECT_TRUE(scr::Same(got, want)) << "tiles " << int(c.tiles[0]);
    // Two blank pictures would also match, so the ink count proves that the symbols were really
    // drawn.
    EXPECT_GT(std::count(got.begin(), got.end(), ColInk), 100) << "the tiles are inked";
  }
}

TEST_F(CycleFrame, RunningViewF1SetsTheOffsetOnlyBeforeACycle) {
  const struct {
    // F1 offers SET with the given name when TLAC has 0x80 and AUT_STAV is 0; otherwise it becomes
    // the go-to key with WSP. 0x7F has each bit but 0x80 and still gets WSP.
    uint8_t tlac, aut_stav;
    const char* what;
    Keys want;
  } cases[] = {
      {0x80, 0, "OFFS", {"SET", "OFFS", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr}},
      {0xFF, 0, "ADJ", {"SET", "ADJ", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr}},
      {0x80, 2, "OFFS", {scr::kGoTo, "WSP", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr}},
      {0x7F, 0, "OFFS", {scr::kGoTo, "WSP", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr}},
      {0x00, 1, "OFFS", {scr::kGoTo, "WSP", nullptr, nullptr, nullptr, nullptr, "X/Z", nullptr}},
  };
  for (const auto& c : cases) {
    scr::ClearBtns();
    DATA3.TLAC = c.tlac;
    DATA3.AUT_STAV = c.aut_stav;
    RunKeys(c.what);
    EXPECT_TRUE(LabelsAre(c.want)) << "TLAC " << int(c.tlac) << " AUT_STAV " << int(c.aut_stav);
  }
}

TEST_F(CycleFrame, ParameterKeysCarryTheNameUpToTheEqualsSign) {
  // The name loses its equals sign and labels both F2 and F3; with a null reset label, as in the
  // second call, F2 stays empty.
  ParamKeys("ZOFF=", kKeyReset);
  EXPECT_TRUE(LabelsAre({nullptr, nullptr, "RES", "ZOFF", "SET", "ZOFF", nullptr, nullptr}));
  scr::ClearBtns();
  ParamKeys("X0=", nullptr);
  EXPECT_TRUE(LabelsAre({nullptr, nullptr, nullptr, nullptr, "SET", "X0", nullptr, nullptr}));
  EXPECT_STREQ(ParamName("NO_EQUALS"), "NO_EQUALS");
  EXPECT_STREQ(ParamName(nullptr), "");
}

TEST_F(CycleFrame, SelectionPastTheTableIsNoRow) {
  // PARAMETR indexes this table of three: 2 returns the row with n 5 and m 2, while 3 and 255 lie
  // past the end and return kNoRow with m 0, the same as the table's own empty row 0.
  const prm tbl[3] = {{kNoRow, 0, 0, nullptr}, {0, 3, 3, DATA1.FV}, {5, 1, 2, &DATA1.T1}};
  const struct {
    uint8_t parametr, n, m;
  } cases[] = {{0, kNoRow, 0}, {1, 0, 3}, {2, 5, 2}, {3, kNoRow, 0}, {255, kNoRow, 0}};
  for (const auto& c : cases) {
    DATA3.PARAMETR = c.parametr;
    const prm sel = Selected(tbl);
    EXPECT_EQ(sel.n, c.n) << "PARAMETR " << int(c.parametr);
    EXPECT_EQ(sel.m, c.m) << "PARAMETR " << int(c.parametr);
  }
}

TEST_F(CycleFrame, WheelsShowTheirMultiplierByTheirOwnBit) {
  // Zero is a wheel drawn without a multiplier, so absence needs a value of its own.
  constexpr int kNone = -1;
  const struct {
    uint8_t tlac, aut_stav;
    // TLAC 0x10 gives X its 1 and the list wheel the 3 passed to it, and 0x20 gives Z its 2. The
    // override wheel appears when TLAC has 0x80 or 0x04 and AUT_STAV is 0; 0x7B, which lacks both
    // bits, hides it.
    int x, z, list, override_;  // expected multiplier per wheel, kNone = absent
  } cases[] = {
      {0x00, 0, 0, 0, 0, kNone}, {0x10, 0, 1, 0, 3, kNone}, {0x20, 0, 0, 2, 0, kNone},
      {0x80, 0, 0, 0, 0, 0},     {0x04, 0, 0, 0, 0, 0},     {0x84, 1, 0, 0, 0, kNone},
      {0x7B, 0, 1, 2, 3, kNone},
  };
  for (const auto& c : cases) {
    DATA3.TLAC = c.tlac;
    DATA3.AUT_STAV = c.aut_stav;
    const Snapshot got = Drawn([] {
      XWheel();
      ZWheel();
      ListWheel(3);
      OverrideWheel();
    });
    const int want_modes[4] = {c.x, c.z, c.list, c.override_};
    const int entries[4] = {kHwX, kHwZ, kHwList, kHwOverride};
    for (int i = 0; i < 4; ++i) {
      const int e = entries[i];
      const Snapshot want = Drawn([&] {
        if (want_modes[i] != kNone)
          HandWheel(HWPos[e].x, HWPos[e].y, static_cast<uint8_t>(want_modes[i]));
      });
      EXPECT_TRUE(SameIn(got, want, cyc::WheelAt(e))) << "TLAC " << int(c.tlac) << " wheel " << e;
    }
  }
}

TEST_F(CycleFrame, PhaseLookupCopiesTheCountOnlyInItsDwellPhase) {
  // A phase holds the AUT_STAV value, the row, the place for the dwell count or null, and the bar
  // status.
  const CyclePhase phases[] = {
      {2, 4, nullptr, 0x02},
      {3, 7, &DATA1.T2, 0x02},
      {13, kNoRow, nullptr, 0x80},
  };
  const struct {
    uint8_t aut_stav, row, bar, t2;
  } cases[] = {
      {2, 4, 0x02, 50},      {3, 7, 0x02, 9},         {13, kNoRow, 0x80, 50},
      {0, kNoRow, 0x11, 50}, {255, kNoRow, 0x11, 50},
  };
  for (const auto& c : cases) {
    // State 3 overwrites T2 with TCH_STAV, 50 becoming 9, so T2 is set again for each case.
    DATA1.T2 = 50;
    DATA3.TCH_STAV = 9;
    DATA3.AUT_STAV = c.aut_stav;
    // 0x11 is the bar value returned for a state the table does not list, such as 0 or 255; state
    // 13 is listed, so it keeps 0x80 though it has no row.
    const CyclePhaseView v = RunPhase(phases, 0x11);
    EXPECT_EQ(v.row, c.row) << "AUT_STAV " << int(c.aut_stav);
    EXPECT_EQ(v.bar, c.bar) << "AUT_STAV " << int(c.aut_stav);
    EXPECT_EQ(DATA1.T2, c.t2) << "AUT_STAV " << int(c.aut_stav);
    EXPECT_EQ(DATA1.T1, 0);
    EXPECT_EQ(DATA1.T3, 0);
  }
}

}  // namespace
