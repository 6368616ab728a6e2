// The general status screens: their soft keys, hand wheels, texts, the
// options they pass to the axis displays, and the old LCD of the diagnostic
// and unknown modes. One golden frame of manual mode with the overlay.

#include "graphics/text.h"
#include "layout.h"
#include "screens/status.h"
#include "screens_fixture.h"

namespace {

using scr::Drawn;
using scr::Keys;
using scr::kGoTo;
using scr::LabelsAre;
using scr::Put3;
using scr::Same;
using scr::Snapshot;

class Status : public scr::ScreenTest {};

TEST_F(Status, ManualModeKeysFollowTheAxisAndFeedBits) {
  const struct {
    uint8_t tlac, zpuvr, uvrate;
    Keys want;
  } cases[] = {
      {0x08, 0, 0, {nullptr, nullptr, "RES", "Z", nullptr, nullptr, "X/Z", nullptr}},
      {0x40, 0, 0, {kGoTo, "0", "RES", "X", "SET", "V", "X/Z", nullptr}},
      {0x00, 0, 0, {kGoTo, "0", "RES", "X", "SET", "A", "X/Z", nullptr}},
      {0xF7, 0, 0, {kGoTo, "0", "RES", "X", "SET", "V", "X/Z", nullptr}},
      {0x48, 0, 0, {nullptr, nullptr, "RES", "Z", nullptr, nullptr, "X/Z", nullptr}},
      // The dwell key takes F3, also where manual mode leaves it empty.
      {0x00, 1, 0x10, {kGoTo, "0", "RES", "X", "SET", "T", "X/Z", nullptr}},
      {0x08, 1, 0x80, {nullptr, nullptr, "RES", "Z", "SET", "T", "X/Z", nullptr}},
      {0x08, 0, 0x80, {nullptr, nullptr, "RES", "Z", nullptr, nullptr, "X/Z", nullptr}},
  };
  for (const auto& c : cases) {
    DATA3.TLAC = c.tlac;
    DATA6.ZPUVR = c.zpuvr;
    DATA3.UVRATE = c.uvrate;
    Run(ScrA1);
    EXPECT_TRUE(LabelsAre(c.want)) << "TLAC " << int(c.tlac);
  }
}

TEST_F(Status, ManualModeShowsTwoWheels) {
  constexpr int kNone = -1;
  const struct {
    uint8_t tlac;
    int first, z, diff;  // multiplier of the wheel at HWPos 0, 1, 2
  } cases[] = {
      {0x40, 0, 0, kNone}, {0x10, 1, 0, kNone}, {0x20, 0, 2, kNone},
      {0x31, kNone, 2, 3}, {0x01, kNone, 0, 0}, {0x08, 0, 0, kNone},
  };
  for (const auto& c : cases) {
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrA1);
    const Snapshot want = Drawn([&] {
      ScrBkgr();
      const int modes[3] = {c.first, c.z, c.diff};
      for (int i = 0; i < 3; ++i)
        if (modes[i] != kNone) HandWheel(HWPos[i].x, HWPos[i].y, static_cast<uint8_t>(modes[i]));
    });
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Same(got, want, HWPos[i].x, HWPos[i].y, HWPos[i].x + 28, HWPos[i].y + 22))
          << "TLAC " << int(c.tlac) << " wheel " << i;
  }
}

// Manual mode asks for the dwell fields at 0 s while a value is set; the
// value-setting screen does not.
TEST_F(Status, OnlyManualModeShowsZeroDwellsWhileSetting) {
  DATA6.ZPUVR = 1;
  DATA3.UVRATE = 0x80;
  DATA3.TLAC = 0x01;
  const Snapshot field = Drawn([] {
    ScrBkgr();
    WinS(210, 180, "", "\xB0sec");
  });
  const Snapshot none = Drawn(ScrBkgr);
  EXPECT_TRUE(Same(Shot(ScrA1), field, 205, 165, 265, 196));
  EXPECT_TRUE(Same(Shot(ScrJ1), none, 205, 165, 265, 196));
}

TEST_F(Status, ValueSettingShowsTheValueInsteadOfX) {
  Put3(DATA3.VAR, -2500);
  Put3(DATA3.XOSA, 4000);
  const Snapshot got = Shot(ScrJ1);
  EXPECT_TRUE(LabelsAre({"SET", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
  const Snapshot want = Drawn([] {
    ScrBkgr();
    WinL(8, 62, "", scr::U("-2.500").c_str());
  });
  EXPECT_TRUE(Same(got, want, 8, 62, 138, 85));
}

TEST_F(Status, PowerOnPromptKeysFollowTheWarning) {
  const struct {
    uint8_t errod;
    Keys want;
  } cases[] = {
      {0, {}},
      {99, {}},
      {100, {nullptr, nullptr, "GO", nullptr, nullptr, nullptr, nullptr, nullptr}},
      {103, {nullptr, nullptr, "GO", nullptr, nullptr, nullptr, nullptr, nullptr}},
      {104, {}},
      {114, {}},
      {115, {"ANO", nullptr, "NE", nullptr, nullptr, nullptr, nullptr, nullptr}},
      {116, {}},
  };
  for (const auto& c : cases) {
    DATA3.ERROD = c.errod;
    Run(ScrJ2);
    EXPECT_TRUE(LabelsAre(c.want)) << "ERROD " << int(c.errod);
  }
  Run(ScrJ5);
  EXPECT_TRUE(LabelsAre({nullptr, nullptr, "GO", nullptr, nullptr, nullptr, nullptr, nullptr}));
  Run(ScrJ7);
  EXPECT_TRUE(LabelsAre({}));
}

TEST_F(Status, TimeCountsShowTheUpperNibbleOfTheLastVarByte) {
  const struct {
    void (*screen)();
    uint8_t var2;
    const char* text;
  } cases[] = {
      {ScrJ3, 0x5A, "SETUP 5"},
      {ScrJ3, 0x0F, "SETUP 0"},
      {ScrJ4, 0xF0, "ADJ DIA 15"},
  };
  for (const auto& c : cases) {
    DATA3.VAR[0] = 0xFF;
    DATA3.VAR[1] = 0xFF;
    DATA3.VAR[2] = c.var2;
    const Snapshot got = Shot(c.screen);
    EXPECT_TRUE(LabelsAre({nullptr, nullptr, "RES", nullptr, nullptr, nullptr, nullptr, nullptr}));
    const Snapshot want = Drawn([&] {
      ScrBkgr();
      CText(140, 95, c.text, LARGE, ColInk);
    });
    EXPECT_TRUE(Same(got, want, 1, 60, 265, 160)) << c.text;
  }
}

TEST_F(Status, DiagnosticAndUnknownModesAlwaysShowTheOldLcd) {
  scr::SetLcd("CONTROLLER TEXT ", "LINE TWO       !");
  const struct {
    void (*screen)();
    const char* title;
  } cases[] = {{ScrJ6, "DIAGNOSTIC MODE"}, {ScrX, "UNKNOWN MODE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const Snapshot want = Drawn([&] {
      ScrBkgr();
      scr::ClearBtns();
      Buttons(Btns);
      CText(135, 95, c.title, LARGE, ColInk);
      OldLCD(3, 213);
    });
    LCDOn = 0;
    EXPECT_TRUE(Same(Shot(c.screen), want)) << "the whole screen";
    // With LCDOn the screen leaves the LCD to the overlay.
    LCDOn = 1;
    EXPECT_TRUE(Same(Shot(c.screen), Drawn([&] {
                       ScrBkgr();
                       Buttons(Btns);
                       CText(135, 95, c.title, LARGE, ColInk);
                     })));
  }
}

// Manual mode in full: override, both wheels with multipliers, the bar graph
// with a steady and a blinking reversal point and the dwell of the steady
// one, an error in the message line and the overlay on top.
TEST_F(Status, ManualModeGoldenFrame) {
  DATA3.REZIM = 0;
  DATA3.TLAC = 0x31;
  scr::SetAxes(12345, 20000, 18750, -3210);
  DATA3.OVRD = 95;
  scr::SetBar(1000, 100, -400, 450);
  DATA3.UVRATE = 0x50;
  DATA6.ZPUVR = 1;
  DATA3.TIMEUVL = 3;
  DATA3.TIMEUVP = 12;
  DATA3.ERROD = 30;
  scr::SetLcd("R94  MANUAL MODE", "X 12.345 Z-3.210");
  LCDOn = 1;
  Screen();
  EXPECT_TRUE(frame::Golden("manual_mode"));
}

// Manual mode's badge, wheels and message box, the logo's panel and the old
// LCD, by the layout's numbers.
TEST_F(Status, ElementsStandWhereTheLayoutPutsThem) {
  DATA3.TLAC = 0x31;  // a value being set: the wheel beside the difference
  lay::ExpectPlaces(Shot(ScrA1), {
                                     lay::Badge("mode badge", 10, 10, 50, 50, 7),
                                     lay::Wheel("Z wheel", 141, 153, 2),
                                     lay::Wheel("difference wheel", 141, 123, 3),
                                     lay::MessageBox(),
                                 });
  DATA3.TLAC = 0x10;
  lay::ExpectPlaces(Shot(ScrA1), {lay::Wheel("X wheel", 141, 63, 1)});
  lay::ExpectPlaces(Shot(ScrJ7), {lay::Field("logo panel", 8, 8, 253, 187)});
  lay::ExpectPlaces(Shot(ScrJ6), {lay::Lcd(3, 213)});
}

}  // namespace
