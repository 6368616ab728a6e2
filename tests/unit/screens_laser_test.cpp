// The laser measurement screen: the raw axis positions in the read-outs, the
// three keys and the dwell-time key, the title, and the old LCD in place of
// the message line with or without the diagnostic overlay.
#include <cstring>
#include <string>

#include "cycle_fixture.h"
#include "graphics/text.h"
#include "layout.h"
#include "screens/screens.h"

namespace {

using scr::Drawn;
using scr::Keys;
using scr::LabelsAre;
using scr::Rect;
using scr::SameIn;
using scr::Snapshot;
using scr::U;

constexpr Rect kReadouts = {0, 56, 164, 182};  // the left column, wheels' places included
constexpr Rect kTitle = {66, 8, 262, 22};
constexpr Rect kBottom = {0, 182, 267, 239};  // bar graph, message line and LCD

class Laser : public scr::ScreenTest {};

// The read-outs show XOSA and ZOSA as they come, even while the X axis is
// frozen (which the other screens show as the last X taken), and there is
// no difference read-out or hand wheel.
TEST_F(Laser, ReadOutsShowTheRawPositions) {
  const struct {
    uint8_t xosa[3], zosa[3];
    const char *x, *z;
  } cases[] = {
      {{0xFF, 0xFF, 0xFF}, {0x00, 0x30, 0x39}, "-0.001", "12.345"},
      {{0x00, 0x30, 0x39}, {0xFF, 0xFF, 0xFF}, "12.345", "-0.001"},
      {{0x80, 0x00, 0x00}, {0x00, 0x00, 0x00}, "-8388.608", "0.000"},
  };
  for (const uint8_t hydr : {0x00, 0x01}) {
    DATA3.HYDR = hydr;
    X = 777000;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "X " << c.x << " HYDR " << int(hydr));
      std::memcpy(DATA3.XOSA, c.xosa, 3);
      std::memcpy(DATA3.ZOSA, c.zosa, 3);
      const Snapshot want = Drawn([&] {
        ScrBkgr();
        WinL(8, 62, "\xD8\xBD", U(c.x).c_str());
        WinL(8, 152, "\xDA\xBD", U(c.z).c_str());
      });
      EXPECT_TRUE(SameIn(Shot(ScrLaser), want, kReadouts));
    }
  }
}

TEST_F(Laser, KeysAreWspResSetAndTheDwellKey) {
  const Keys plain = {"WSP", nullptr, "RES", nullptr, "SET", nullptr, nullptr, nullptr};
  const Keys dwell = {"WSP", nullptr, "RES", nullptr, "SET", "T", nullptr, nullptr};
  const struct {
    uint8_t zpuvr, uvrate, tlac;
    Keys want;
  } cases[] = {
      {0, 0x00, 0x00, plain}, {0, 0x90, 0xFF, plain}, {1, 0x00, 0x08, plain},
      {1, 0x10, 0x00, dwell}, {1, 0x80, 0x80, dwell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ZPUVR " << int(c.zpuvr) << " UVRATE " << int(c.uvrate));
    DATA6.ZPUVR = c.zpuvr;
    DATA3.UVRATE = c.uvrate;
    DATA3.TLAC = c.tlac;
    const Snapshot got = Shot(ScrLaser);
    EXPECT_TRUE(LabelsAre(c.want));
    EXPECT_TRUE(cyc::KeysShow(got, c.want));
  }
}

// Badge and title; no pictogram beside the badge.
TEST_F(Laser, BadgeAndTitle) {
  const Snapshot got = Shot(ScrLaser);
  EXPECT_TRUE(SameIn(got, Drawn([] {
                       ScrBkgr();
                       Label("LAS");
                     }),
                     cyc::kBadge));
  EXPECT_TRUE(SameIn(got, Drawn([] {
                       ScrBkgr();
                       CText(185, 10, "Mereni laserem", SYSTEM, 0);
                     }),
                     kTitle));
}

// Below the read-outs only the LCD with the controller's lines: no bar graph
// and no message line, so neither an error nor a lost link shows here.
TEST_F(Laser, TheLcdTakesThePlaceOfTheMessageLine) {
  scr::SetLcd("LASER  MEASURING", "X=  12.345 OK   ");
  scr::Put3(DATA3.LKON, 1000);
  scr::Put3(DATA3.LUSTUL, -300);
  DATA3.UVRATE = 0x30;
  const Snapshot lcd = Drawn([] {
    ScrBkgr();
    OldLCD(3, 213);
  });
  for (const auto& [errod, comerr] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{0, 1}}) {
    SCOPED_TRACE(testing::Message() << "ERROD " << errod << " ComErr " << comerr);
    DATA3.ERROD = static_cast<uint8_t>(errod);
    ComErr = static_cast<uint8_t>(comerr);
    EXPECT_TRUE(SameIn(Shot(ScrLaser), lcd, kBottom));
  }
  ComErr = 0;
  // The LCD follows its lines.
  scr::SetLcd("                ", "                ");
  EXPECT_FALSE(SameIn(Shot(ScrLaser), lcd, kBottom));
}

// Through the dispatcher: with LCDOn the overlay draws the same LCD once
// more at the same place and the hex status line at the top.
TEST_F(Laser, LcdIsThereWithAndWithoutTheOverlay) {
  DATA3.REZIM = 30;
  DATA3.PARAMETR = 0x5A;
  scr::SetLcd("LASER  MEASURING", "Z= -0.001       ");
  const Snapshot lcd = Drawn([] {
    ScrBkgr();
    OldLCD(3, 213);
  });
  const Rect top = {3, 0, 160, 7};
  LCDOn = 0;
  const Snapshot off = Drawn(Screen);
  EXPECT_TRUE(SameIn(off, lcd, kBottom));
  EXPECT_TRUE(SameIn(off, Drawn(ScrBkgr), top));
  LCDOn = 1;
  const Snapshot on = Drawn(Screen);
  EXPECT_TRUE(SameIn(on, lcd, kBottom));
  EXPECT_FALSE(SameIn(on, Drawn(ScrBkgr), top)) << "the hex status line";
}

TEST_F(Laser, GoldenFrame) {
  DATA3.REZIM = 30;
  scr::Put3(DATA3.XOSA, 24680);
  scr::Put3(DATA3.ZOSA, -1357);
  DATA6.ZPUVR = 1;
  DATA3.UVRATE = 0x10;
  scr::SetLcd("LASER  MEASURING", "D=  49.360 mm   ");
  Screen();
  EXPECT_TRUE(frame::Golden("laser"));
}

// The badge, the two read-outs and the old LCD, by the layout's numbers.
TEST_F(Laser, ElementsStandWhereTheLayoutPutsThem) {
  lay::ExpectPlaces(Shot(ScrLaser), {
                                        lay::Badge("badge", 10, 10, 50, 50, 7),
                                        lay::Field("X read-out", 8, 62, 130, 23),
                                        lay::Field("Z read-out", 8, 152, 130, 23),
                                        lay::Lcd(3, 213),
                                    });
}

}  // namespace
