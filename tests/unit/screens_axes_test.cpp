// The shared axis displays: the read-outs with their labels, latch and
// signs, the bar graph's scale and status bits, and the dwell fields.
#include <climits>

#include "layout.h"
#include "screens_fixture.h"

namespace {

using scr::Drawn;
using scr::Put3;
using scr::Same;
using scr::Snapshot;
using scr::U;

class Axes : public scr::ScreenTest {};

// What DispXAZ should have drawn, field by field; a null text is a field
// that must not be there.
struct Readouts {
  // A label is an axis glyph followed by a state glyph; first_label is empty when the first
  // read-out shows the value being set.
  std::string first_label, first, diff_label, diff, z;
  // Null by default, so a case that lists five strings expects neither field. The pointers are
  // borrowed: their text must live until Expected has drawn it.
  const char* override_text = nullptr;
  const char* offset_text = nullptr;
};

Snapshot Expected(const Readouts& r) {
  return Drawn([&] {
    WinL(8, 62, r.first_label.c_str(), r.first.c_str());
    if (r.override_text) WinS(8, 100, "Override", r.override_text);
    if (r.offset_text) WinS(88, 100, "Offset", r.offset_text);
    WinL(8, 122, r.diff_label.c_str(), r.diff.c_str());
    // The Z label has a fixed second glyph: unlike the other two labels, it does not change with
    // HYDR.
    WinL(8, 152, "\xDA\xBD", r.z.c_str());
  });
}

TEST_F(Axes, ReadoutsShowSignedPositionsWithTheirLabels) {
  struct Case {
    const char* what;
    int32_t xosa, xosx, xabs, vabs, zosa, var;
    uint8_t hydr, tlac, mode;
    Readouts want;
  };
  const std::string x = "\xD8", a = "\xC1", v = "\xD6";
  // HYDR 0 gives the idle glyph, 2 the held one, and 1 or 3 the frozen one, so bit 0 wins over bit
  // 1.
  const std::string idle = "\xBE", frozen = "\xAA", held = "\xBD";
  // Positions carry three implied decimals, and the second read-out is XOSX less XABS, or less
  // VABS when TLAC has 0x40: 1000 - 3500 shows -2.500 and 1000 - (-500) shows 1.500. In the 25-bit
  // case 8388607 + 8388608 = 16777215, which loses its leading 1 and shows 6777.215.
  const Case cases[] = {
      {"plain positions",
       12345,
       1000,
       3500,
       0,
       -1,
       0,
       0,
       0x00,
       0,
       {x + idle, U("12.345"), a + idle, U("-2.500"), U("-0.001")}},
      {"difference to VABS",
       -7,
       1000,
       3500,
       -500,
       0,
       0,
       0,
       0x40,
       0,
       {x + idle, U("-0.007"), v + idle, U("1.500"), U("0.000")}},
      // The difference of two 24-bit numbers needs 25 bits; only its seven
      // low digits show.
      {"difference past 24 bits",
       0,
       0x7FFFFF,
       -0x800000,
       0,
       0,
       0,
       0,
       0x00,
       0,
       {x + idle, U("0.000"), a + idle, U("6777.215"), U("0.000")}},
      {"hydraulics state 2",
       0,
       0,
       0,
       0,
       0,
       0,
       2,
       0x00,
       0,
       {x + held, U("0.000"), a + held, U("0.000"), U("0.000")}},
      {"hydraulics state 3",
       0,
       0,
       0,
       0,
       0,
       0,
       3,
       0x40,
       0,
       {x + frozen, U("0.000"), v + frozen, U("0.000"), U("0.000")}},
      {"value being set",
       555,
       0,
       0,
       0,
       0,
       123456,
       0,
       0x00,
       kXazVar,
       {"", U("123.456"), a + idle, U("0.000"), U("0.000")}},
      {"negative value being set",
       0,
       0,
       0,
       0,
       0,
       -8388608,
       0,
       0x00,
       kXazVar,
       {"", U("-8388.608"), a + idle, U("0.000"), U("0.000")}},
  };
  for (const auto& c : cases) {
    ClearRecords();
    // X carries the latched position from one DispXAZ call to the next; clearing it keeps the HYDR
    // 3 case, which shows the latch, from depending on the cases before it.
    X = 0;
    Put3(DATA3.XOSA, c.xosa);
    Put3(DATA3.XOSX, c.xosx);
    Put3(DATA3.XABS, c.xabs);
    Put3(DATA3.VABS, c.vabs);
    Put3(DATA3.ZOSA, c.zosa);
    Put3(DATA3.VAR, c.var);
    DATA3.HYDR = c.hydr;
    DATA3.TLAC = c.tlac;
    EXPECT_TRUE(Same(Drawn([&] { DispXAZ(c.mode); }), Expected(c.want))) << c.what;
  }
}

TEST_F(Axes, OverrideAndOffsetFieldsOnlyWhenAsked) {
  DATA3.OVRD = 100;
  Put3(DATA1.OFFS, -10);
  // OFFS is shown as a plain integer, -10 and not -0.010. These strings must outlive the Readouts
  // below, which keep their c_str pointers.
  const std::string pct = U("100") + "\xA5", off = U("-10") + "\xA6";
  const Readouts base{"\xD8\xBE", U("0.000"), "\xC1\xBE", U("0.000"), U("0.000")};
  Readouts both = base, ovr = base, offs = base;
  both.override_text = ovr.override_text = pct.c_str();
  both.offset_text = offs.offset_text = off.c_str();
  EXPECT_TRUE(Same(Drawn([] { DispXAZ(0); }), Expected(base)));
  EXPECT_TRUE(Same(Drawn([] { DispXAZ(kXazOverride); }), Expected(ovr)));
  EXPECT_TRUE(Same(Drawn([] { DispXAZ(kXazOffset); }), Expected(offs)));
  EXPECT_TRUE(Same(Drawn([] { DispXAZ(kXazOverride | kXazOffset); }), Expected(both)));
}

TEST_F(Axes, XReadoutHoldsItsValueWhileHydraulicsBitZeroIsSet) {
  const Readouts at12{"\xD8\xBE", U("12.345"), "\xC1\xBE", U("0.000"), U("0.000")};
  Readouts held = at12;
  held.first_label = "\xD8\xAA";
  held.diff_label = "\xC1\xAA";
  const Readouts at99{"\xD8\xBE", U("99.999"), "\xC1\xBE", U("0.000"), U("0.000")};

  Put3(DATA3.XOSA, 12345);
  EXPECT_TRUE(Same(Drawn([] { DispXAZ(0); }), Expected(at12)));
  DATA3.HYDR = 1;
  // The new position arrives while bit 0 is set, so it must stay hidden until the release below,
  // where the same record value shows as 99.999.
  Put3(DATA3.XOSA, 99999);
  EXPECT_TRUE(Same(Drawn([] { DispXAZ(0); }), Expected(held))) << "frozen at the last value";
  EXPECT_TRUE(Same(Drawn([] { DispXAZ(0); }), Expected(held))) << "and stays frozen";
  EXPECT_EQ(X, 12345);
  DATA3.HYDR = 0;
  EXPECT_TRUE(Same(Drawn([] { DispXAZ(0); }), Expected(at99))) << "released";
}

struct BarCase {
  const char* what;
  int32_t lkon, pkon, zosx, lustul, pustul, luorov, puorov;
  uint8_t uvrate, mode;
  // lx is computed from PUSTUL and px from LUSTUL, or from PUOROV and LUOROV with kBarDressing.
  int16_t lx, px;  // expected marker pixels (anything off 0..233: not drawn)
  uint8_t sts;
};

TEST_F(Axes, BarGraphScalesTheReversalPointsAroundTheTable) {
  // A pixel beyond 233 stands for a marker that is not drawn, so 300 serves for results off either
  // end, such as 255 or -23.
  constexpr int16_t kOff = 300;
  // Each marker is (point - ZOSX) * 233 / (LKON - PKON) + 116, with the division truncating
  // towards zero. In the first case 500 * 233 / 1000 = 116 gives lx 232, and -116 gives px 0. A
  // negative travel swaps the two sides, and 3 * 233 / 1000 = 0 leaves a marker at the table's own
  // 116.
  const BarCase cases[] = {
      {"half a travel each side", 1000, 0, 0, -500, 500, 0, 0, 0, 0, 232, 0, 0},
      {"table off zero", 1000, 0, 200, -300, 700, 0, 0, 0, 0, 232, 0, 0},
      {"truncated towards zero", 1000, 0, 0, 3, -3, 0, 0, 0, 0, 116, 116, 0},
      {"reversed travel", 0, 1000, 0, -500, 500, 0, 0, 0, 0, 0, 232, 0},
      {"dressing points", 1000, 0, 0, -500, 500, -100, 100, 0, kBarDressing, 139, 93, 0},
      {"point past the travel", 1000, 0, 0, -600, 600, 0, 0, 0, 0, kOff, kOff, 0},
      // Products past 32 bits, and quotients past 16 bits that would wrap
      // back onto the graph (281 * 233 + 116 = 65589 = 53 in 16 bits).
      {"full 24-bit span", 0x7FFFFF, -0x800000, -0x800000, -0x800000, 0x7FFFFF, 0, 0, 0, 0, 349,
       116, 0},
      {"quotient past 16 bits", 1, 0, 0, -281, 281, 0, 0, 0, 0, kOff, kOff, 0},
  };
  for (const auto& c : cases) {
    ClearRecords();
    Put3(DATA3.LKON, c.lkon);
    Put3(DATA3.PKON, c.pkon);
    Put3(DATA3.ZOSX, c.zosx);
    Put3(DATA3.LUSTUL, c.lustul);
    Put3(DATA3.PUSTUL, c.pustul);
    Put3(DATA3.LUOROV, c.luorov);
    Put3(DATA3.PUOROV, c.puorov);
    DATA3.UVRATE = c.uvrate;
    const Snapshot want = Drawn([&] { ZBarGraph(116, c.lx, c.px, c.sts); });
    EXPECT_TRUE(Same(Drawn([&] { DispZBarGraph(c.mode); }), want)) << c.what;
  }
}

TEST_F(Axes, BarGraphStatusFollowsTheReversalBits) {
  const struct {
    // The bits combine by OR: 0x08 gives 0x44, 0x10 gives 0x01, 0x20 gives 0x03, 0x40 gives 0x30,
    // 0x80 gives 0x10, and kBarBlink adds 0x80. The low three bits give nothing. With everything
    // set, 0x44 | 0x03 | 0x30 | 0x80 = 0xF7.
    uint8_t uvrate, mode, sts;
  } cases[] = {
      {0x00, 0, 0x00},         {0x08, 0, 0x44},
      {0x10, 0, 0x01},         {0x20, 0, 0x03},
      {0x30, 0, 0x03},         {0x40, 0, 0x30},
      {0x80, 0, 0x10},         {0xC0, 0, 0x30},
      {0x00, kBarBlink, 0x80}, {0xFF, kBarBlink | kBarDressing | kBarZeroDwell, 0xF7},
      {0x07, 0, 0x00},
  };
  Put3(DATA3.LKON, 1000);
  Put3(DATA3.LUSTUL, -200);
  Put3(DATA3.PUSTUL, 200);
  // The dressing points equal the grinding points, so the kBarDressing case keeps the same
  // markers: 200 * 233 / 1000 = 46, giving 116 + 46 = 162 and 116 - 46 = 70.
  Put3(DATA3.LUOROV, -200);
  Put3(DATA3.PUOROV, 200);
  for (const uint8_t phase : {0x00, 0xFF}) {
    bflag = phase;
    for (const auto& c : cases) {
      DATA3.UVRATE = c.uvrate;
      const Snapshot want = Drawn([&] { ZBarGraph(116, 162, 70, c.sts); });
      EXPECT_TRUE(Same(Drawn([&] { DispZBarGraph(c.mode); }), want))
          << "UVRATE " << int(c.uvrate) << " mode " << int(c.mode) << " blink " << int(phase);
    }
  }
}

TEST_F(Axes, NoTravelNoGraph) {
  // Equal ends make the travel, the divisor of the scale, zero. UVRATE has all its bits set, so
  // the empty frame must come from the missing travel and not from an idle status.
  Put3(DATA3.LKON, 5000);
  Put3(DATA3.PKON, 5000);
  DATA3.UVRATE = 0xFF;
  EXPECT_TRUE(Same(Drawn([] { DispZBarGraph(0x83); }), Drawn([] {})));
}

TEST_F(Axes, DwellFieldsOnlyWithDwellsConfigured) {
  struct {
    const char* what;
    // A field needs ZPUVR exactly 1 and its own UVRATE bit, 0x10 for TIMEUVP at x 8 and 0x80 for
    // TIMEUVL at x 210. A zero time also needs TLAC 0x01 and kBarZeroDwell in the mode.
    uint8_t zpuvr, uvrate, timeuvl, timeuvp, tlac, mode;
    const char* left;   // TIMEUVP at x 8
    const char* right;  // TIMEUVL at x 210
  } const cases[] = {
      {"both dwells", 1, 0x90, 255, 7, 0, 0, "7", "255"},
      {"left reversal only", 1, 0x80, 12, 7, 0, 0, nullptr, "12"},
      {"right reversal only", 1, 0x10, 12, 7, 0, 0, "7", nullptr},
      {"blink bits show no field", 1, 0x60, 12, 7, 0, 0, nullptr, nullptr},
      {"zero time hidden", 1, 0x90, 0, 0, 0, kBarZeroDwell, nullptr, nullptr},
      {"zero time while set", 1, 0x90, 0, 0, 0x01, kBarZeroDwell, "0", "0"},
      {"zero time while set, not asked", 1, 0x90, 0, 0, 0x01, 0, nullptr, nullptr},
      {"no dwells configured", 0, 0x90, 12, 7, 0x01, kBarZeroDwell, nullptr, nullptr},
      {"ZPUVR other than 1", 2, 0x90, 12, 7, 0x01, kBarZeroDwell, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    ClearRecords();  // no travel, so the fields stand alone
    DATA6.ZPUVR = c.zpuvr;
    DATA3.UVRATE = c.uvrate;
    DATA3.TIMEUVL = c.timeuvl;
    DATA3.TIMEUVP = c.timeuvp;
    DATA3.TLAC = c.tlac;
    const Snapshot want = Drawn([&] {
      if (c.right) WinS(210, 180, "", (U(c.right) + "sec").c_str());
      if (c.left) WinS(8, 180, "", (U(c.left) + "sec").c_str());
    });
    EXPECT_TRUE(Same(Drawn([&] { DispZBarGraph(c.mode); }), want)) << c.what;
  }
}

TEST_F(Axes, DwellKeyOnlyForAnActiveDwellBit) {
  const struct {
    // 0x6F is each bit but 0x10 and 0x80, the two dwell bits, so no other bit may bring up the
    // key.
    uint8_t zpuvr, uvrate;
    bool set;
  } cases[] = {
      {1, 0x10, true},  {1, 0x80, true},  {1, 0x90, true},  {1, 0x20, false},
      {1, 0x40, false}, {1, 0x6F, false}, {0, 0x90, false}, {2, 0x90, false},
  };
  for (const auto& c : cases) {
    DATA6.ZPUVR = c.zpuvr;
    DATA3.UVRATE = c.uvrate;
    // The labels start as RES and null so that DispTlacT leaving them alone can be told from it
    // writing SET and T.
    Btns[4] = "RES";
    Btns[5] = nullptr;
    DispTlacT();
    const std::string l1 = Btns[4] ? Btns[4] : "", l2 = Btns[5] ? Btns[5] : "(null)";
    EXPECT_EQ(l1, c.set ? "SET" : "RES") << int(c.zpuvr) << " " << int(c.uvrate);
    EXPECT_EQ(l2, c.set ? "T" : "(null)") << int(c.zpuvr) << " " << int(c.uvrate);
  }
}

// The read-outs, the dwell fields and the table's marker at pixel 116 of the
// graph, by the layout's numbers.
TEST_F(Axes, FieldsStandWhereTheLayoutPutsThem) {
  // ZPUVR 1, both dwell bits and two nonzero times are what it takes for both dwell fields to
  // appear.
  DATA6.ZPUVR = 1;
  DATA3.UVRATE = 0x90;
  DATA3.TIMEUVL = 5;
  DATA3.TIMEUVP = 7;
  scr::SetBar(1000, 100, -400, 450);
  lay::ExpectPlaces(Drawn([] {
                      ScrBkgr();
                      DispXAZ(kXazOverride | kXazOffset);
                      DispZBarGraph(0);
                    }),
                    {
                        lay::Field("first read-out", 8, 62, 130, 23),
                        lay::Field("Override", 8, 100, 50, 14),
                        lay::Field("Offset", 88, 100, 50, 14),
                        lay::Field("difference read-out", 8, 122, 130, 23),
                        lay::Field("Z read-out", 8, 152, 130, 23),
                        lay::Field("right dwell", 8, 180, 50, 14),
                        lay::Field("left dwell", 210, 180, 50, 14),
                        lay::Zone("table marker", 130, 184, 138, 193, 11),
                    });
}

}  // namespace
