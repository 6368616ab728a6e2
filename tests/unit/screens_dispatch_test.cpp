// The dispatcher: which screen each mode code draws, what it forgets between
// frames, the start-up state and the diagnostic overlay.
#include <cstring>
#include <random>
#include <vector>

#include "graphics/panel.h"
#include "graphics/text.h"
#include "graphics/vram.h"
#include "link/panel_state.h"
#include "screens/modes.h"
#include "screens/screens.h"
#include "screens_fixture.h"
#include "ui/list.h"

namespace {

using scr::Drawn;
using scr::Same;
using scr::Snapshot;

class Dispatch : public scr::ScreenTest {
 protected:
  // What one pass of the main loop leaves in the frame for this mode code.
  Snapshot Pass(uint8_t rezim) {
    DATA3.REZIM = rezim;
    return Drawn(Screen);
  }
};

// What a pass draws is the picture of the screen the table of mode screens
// names for the code (screens_modes_test pins the table), and every named
// screen's picture differs from the unknown mode's: a pass that drew the
// wrong screen, or one that drew ScrX for a named code, shows here.
TEST_F(Dispatch, EachPassDrawsTheScreenOfItsModeCode) {
  DATA3.REZIM = 7;
  const Snapshot unknown = Shot(ScrX);
  for (int code = 0; code < 256; ++code) {
    const auto rezim = static_cast<uint8_t>(code);
    const ScreenFn screen = ModeScreenOf(rezim).screen;
    DATA3.REZIM = rezim;
    const Snapshot want = Shot(screen);
    if (screen != ScrX) {
      ASSERT_FALSE(Same(want, unknown)) << "REZIM " << code;
    }
    ASSERT_TRUE(Same(Pass(rezim), want)) << "REZIM " << code;
  }
}

TEST_F(Dispatch, GapInTheTableShowsUnknownModeNotANeighbour) {
  const Snapshot unknown = Shot(ScrX);
  EXPECT_TRUE(Same(Pass(7), unknown));
  EXPECT_FALSE(Same(Pass(6), unknown));
  EXPECT_FALSE(Same(Pass(8), unknown));
}

TEST_F(Dispatch, PositionProgramCodesEndInTheirOwnView) {
  DATA3.REZIM = 34;
  const Snapshot running = Shot(ScrD5);
  DATA3.REZIM = 35;
  const Snapshot parameters = Shot(ScrB5);
  ASSERT_FALSE(Same(running, parameters)) << "the two views must be told apart";
  EXPECT_TRUE(Same(Pass(34), running));
  EXPECT_TRUE(Same(Pass(35), parameters));
}

TEST_F(Dispatch, StartUpShowsTheWaitingLogoWithoutAnyMessage) {
  // Whatever was there before: a mode, an error, the attention flag, a lost
  // link, the overlay and scrolled lists.
  DATA3.REZIM = 0;
  DATA3.ERROD = 5;
  DATA3.BITY = 0x03;
  ComErr = 1;
  LCDOn = 1;
  PPos = PgmListCPos = B1Pos = B2Pos = D1Pos = B10APos = B10BPos = 9;
  B5Pos = 7;
  InitScr();
  EXPECT_EQ(DATA3.REZIM, 0xFF);
  EXPECT_EQ(DATA3.ERROD, 0);
  EXPECT_EQ(DATA3.BITY, 0);
  EXPECT_EQ(ComErr.load(), 0);
  EXPECT_EQ(LCDOn, 0);
  for (const uint8_t pos : {PPos, PgmListCPos, B1Pos, B2Pos, D1Pos, B10APos, B10BPos})
    EXPECT_EQ(pos, 0);
  EXPECT_EQ(B5Pos, 7) << "the position program's list keeps its place";

  const Snapshot first = Drawn(Screen);
  EXPECT_TRUE(Same(first, Shot(ScrJ7)));
  // The message line is its frame alone: no link-lost, error or attention fill.
  for (int y = 205; y <= 228; ++y)
    for (int x = 10; x <= 260; ++x) ASSERT_EQ(first[y * kFrameW + x], ColFace) << x << "," << y;
}

TEST_F(Dispatch, LabelsOfThePreviousFrameNeverShow) {
  DATA3.TLAC = 0x00;  // manual mode labels all four keys
  Pass(0);
  const Snapshot blank = Drawn([] {
    scr::ClearBtns();
    ScrBkgr();
    Buttons(Btns);
  });
  const Snapshot diagnostic = Pass(22);
  for (const auto* b : Btns) EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(Same(diagnostic, blank, 268, 8, 316, 236)) << "four empty key zones";

  Pass(0);
  const Snapshot go = Pass(29);  // only F2 "GO"
  EXPECT_TRUE(Same(go, blank, 268, 8, 316, 66)) << "F1";
  EXPECT_FALSE(Same(go, blank, 268, 68, 316, 126)) << "F2";
  EXPECT_TRUE(Same(go, blank, 268, 128, 316, 236)) << "F3, F4";
}

TEST_F(Dispatch, OverlayAddsTheOldLcdAndTheStatusBytes) {
  DATA3.PROGRAM = 0x05;
  DATA3.PARAMETR = 0xFF;
  DATA3.ERROD = 0x0C;
  DATA3.AUT_STAV = 0xA0;
  DATA3.ZSTAV = 0x3B;
  DATA3.TCH_STAV = 0xFE;
  scr::SetLcd("R94 LCD LINE ONE", "0123456789abcdef");
  for (const uint8_t rezim : {0, 7}) {  // manual mode, and one without a screen
    SCOPED_TRACE(rezim);
    DATA3.REZIM = rezim;
    LCDOn = 0;
    const Snapshot plain = Shot(ScreenOf(rezim));
    const Snapshot overlaid = Drawn([rezim] {
      scr::ClearBtns();
      ScreenOf(rezim)();
      OldLCD(3, 213);
      Text(3, 0, rezim ? "07 05 FF " : "00 05 FF ", SMALL, ColInk);
      Text(57, 0, "0C A0 3B ", SMALL, ColInk);
      Text(120, 0, "FE ", SMALL, ColInk);
    });
    ASSERT_FALSE(Same(plain, overlaid, 0, 0, 319, 12)) << "the status bytes must show";
    EXPECT_TRUE(Same(Pass(rezim), plain));
    LCDOn = 1;
    EXPECT_TRUE(Same(Pass(rezim), overlaid));
  }
}

// Random records through every mode code, with and without the overlay:
// under the sanitizers a value from the wire that reads past a table or
// overflows fails here.
TEST_F(Dispatch, RandomRecordsDrawEveryScreenSafely) {
  std::mt19937 rng(0x94D15A7C);
  auto fill = [&rng](void* rec, size_t n) {
    auto* b = static_cast<uint8_t*>(rec);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(rng());
  };
  for (int round = 0; round < 3; ++round)
    for (int code = 0; code < 256; ++code) {
      fill(&DATA1, sizeof DATA1);
      fill(&DATA2, sizeof DATA2);
      fill(&DATA3, sizeof DATA3);
      fill(&DATA4, sizeof DATA4);
      fill(&DATA5, sizeof DATA5);
      fill(&DATA6, sizeof DATA6);
      DATA6.ZPUVR = static_cast<uint8_t>(rng() % 3);
      LCDOn = static_cast<uint8_t>(rng() & 1);
      bflag = static_cast<uint8_t>(rng() & 1 ? 0xFF : 0);
      DATA3.REZIM = static_cast<uint8_t>(code);
      Screen();
    }
}

// A pass may leave the picture as it stands when nothing the screen reads
// changed. Every input a pass has (each record's bytes, the blink phase,
// the link-lost flag, the LCD overlay, the keys and the switch with the
// panel images they draw, the lists' positions, the last X) is changed at
// random on every screen: whenever a pass would be skipped, drawing it
// must leave video memory exactly as the last pass left it, and each input
// must have changed the picture somewhere, so that none of them goes
// unexercised. A repeated pass, the cycle screens' dwell write included,
// comes to be skipped.
TEST_F(Dispatch, APassSkippedAsUnchangedWouldHaveDrawnNothingNew) {
  std::mt19937 rng(0x5C1F0A11);
  auto any = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto fill = [&rng](void* rec, size_t n) {
    auto* b = static_cast<uint8_t*>(rec);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(rng());
  };
  // One bit, one byte or the whole record.
  auto flip = [&](void* rec, size_t n) {
    auto* b = static_cast<uint8_t*>(rec);
    const size_t at = static_cast<size_t>(any(static_cast<int>(n)));
    switch (any(3)) {
      case 0: b[at] = static_cast<uint8_t>(b[at] ^ (1u << any(8))); break;
      case 1: b[at] = static_cast<uint8_t>(rng()); break;
      default: fill(rec, n); break;
    }
  };
  // The mode stays; now and then the set-up menu's machine parameters.
  auto keep_mode = [&](uint8_t rezim) {
    DATA3.REZIM = rezim;
    if (any(3) == 0) DATA3.PROGRAM = 32;
  };
  struct Input {
    const char* name;
    std::function<void()> change;
  };
  uint8_t rezim = 0;
  const std::vector<Input> inputs = {
      {"DATA1", [&] { flip(&DATA1, sizeof DATA1); }},
      {"DATA2", [&] { flip(&DATA2, sizeof DATA2); }},
      {"DATA3", [&] { flip(&DATA3, sizeof DATA3), keep_mode(rezim); }},
      {"DATA4", [&] { flip(&DATA4, sizeof DATA4); }},
      {"DATA5", [&] { flip(&DATA5, sizeof DATA5); }},
      {"DATA6", [&] { flip(&DATA6, sizeof DATA6); }},
      {"bflag", [&] { bflag = static_cast<uint8_t>(bflag.load() ^ 0xFF); }},
      {"ComErr", [&] { ComErr = static_cast<uint8_t>(!ComErr.load()); }},
      {"LCDOn", [&] { LCDOn = static_cast<uint8_t>(!LCDOn); }},
      {"Fn",
       [&] {
         int16_t* fn[4] = {&Fn1, &Fn2, &Fn3, &Fn4};
         int16_t& f = *fn[any(4)];
         f = static_cast<int16_t>(!f);
       }},
      {"Prep", [&] { Prep = static_cast<uint8_t>(any(kSwitchPositions)); }},
      {"list position",
       [&] {
         uint8_t* pos[] = {&PPos, &PgmListCPos, &B1Pos, &B2Pos, &D1Pos, &B10APos, &B10BPos, &B5Pos};
         *pos[any(8)] = static_cast<uint8_t>(any(12));
       }},
      {"X", [&] { X += any(2) ? 1 : 100000; }},
  };
  std::vector<int> changed(inputs.size(), 0);
  auto pass = [&] {
    DispPnl(Fn1, Fn2, Fn3, Fn4, Prep);
    const bool skip = ScreenUnchanged();
    Screen();
    return skip;
  };
  std::vector<uint8_t> modes;
  for (const ModeScreen& m : ModeScreens()) modes.push_back(m.rezim);
  modes.push_back(7);  // no screen: the unknown mode
  for (int round = 0; round < 6; ++round)
    for (const uint8_t code : modes) {
      rezim = code;
      ClearRecords();
      if (round > 0) {
        fill(&DATA1, sizeof DATA1);
        fill(&DATA2, sizeof DATA2);
        fill(&DATA3, sizeof DATA3);
        fill(&DATA4, sizeof DATA4);
        fill(&DATA5, sizeof DATA5);
        fill(&DATA6, sizeof DATA6);
        DATA6.ZPUVR = static_cast<uint8_t>(any(3));
      }
      DATA3.REZIM = code;
      // A repeated pass is skipped within three.
      bool skipped = false;
      for (int i = 0; i < 4 && !skipped; ++i) skipped = pass();
      ASSERT_TRUE(skipped) << "REZIM " << int{code} << " is never skipped";
      for (int step = 0; step < 40; ++step) {
        const size_t k = static_cast<size_t>(any(static_cast<int>(inputs.size())));
        std::vector<uint8_t> shown(VRAM, VRAM + kVramPixels);
        inputs[k].change();
        DispPnl(Fn1, Fn2, Fn3, Fn4, Prep);
        const bool skip = ScreenUnchanged();
        Screen();
        const bool same = std::memcmp(shown.data(), VRAM, kVramPixels) == 0;
        if (!same) ++changed[k];
        ASSERT_TRUE(!skip || same) << "REZIM " << int{code} << ": a change of " << inputs[k].name
                                   << " would have been skipped";
      }
    }
  for (size_t k = 0; k < inputs.size(); ++k)
    EXPECT_GT(changed[k], 0) << inputs[k].name << " never changed the picture";
}

}  // namespace
