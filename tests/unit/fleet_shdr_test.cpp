// The MTConnect adapter's SHDR lines: each data item from the record bytes
// it comes from, everything UNAVAILABLE without a link, the lines of a
// change against those of a whole snapshot, the conditions' clearing, and
// the only line of an agent's that gets an answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fleet/mtconnect.h"
#include "fleet/shdr.h"
#include "fleet/view.h"

namespace {

// The same text goes to ShdrLines as the stamp and into the expected lines through Stamped, so the
// two sides can only agree when each line starts with exactly this string.
constexpr const char* kTime = "2024-05-07T09:13:02.250Z";

// Stores the low 24 bits with the high byte first. A negative value keeps its two's complement
// form: -12500 becomes FF CF 2C, which the case below expects back as -12.500. Bits above the 24th
// are dropped, so values must lie within -8388608 to 8388607.
void Put3(uint8_t* f, int32_t v) {
  f[0] = static_cast<uint8_t>(v >> 16);
  f[1] = static_cast<uint8_t>(v >> 8);
  f[2] = static_cast<uint8_t>(v);
}

// Manual mode with the link up and nothing on the message line.
MachineView Base() {
  // Fields not set here keep MachineView's own initial values, and the expected 0.000 axes and
  // NORMAL condition of the plain cases depend on them.
  MachineView v;
  v.status.REZIM = 0;
  v.status.OVRD = 100;
  // One frame must have been counted, because with frames at 0 each data item would read
  // UNAVAILABLE.
  v.frames = 1;
  return v;
}

// Each case changes a fresh Base() through set. The lines carry a bare T where the stamp belongs,
// and Stamped fills it in before the comparison.
struct SnapshotCase {
  const char* name;
  std::function<void(MachineView&)> set;
  const char* lines;  // the whole snapshot, stamped kTime
};

const SnapshotCase kSnapshots[] = {
    {"manual mode", [](MachineView&) {},
     "T|avail|AVAILABLE|mode|MANUAL|exec|READY|program|UNAVAILABLE|Fovr|100|Xact|0.000|Zact|0.000\n"
     "T|system|NORMAL||||\n"},
    {"plunge program 3 running, axes in mm",
     [](MachineView& v) {
       // Mode 27 alone is AUTOMATIC; it is the nonzero AUT_STAV that makes exec ACTIVE. The axes
       // count thousandths, so 250 reads 0.250.
       v.status.REZIM = 27;
       v.status.PROGRAM = 3;
       v.status.AUT_STAV = 2;
       v.status.OVRD = 85;
       Put3(v.status.XOSA, 250);
       Put3(v.status.ZOSA, -12500);
     },
     "T|avail|AVAILABLE|mode|AUTOMATIC|exec|ACTIVE|program|3|Fovr|85|Xact|0.250|Zact|-12.500\n"
     "T|system|NORMAL||||\n"},
    {"a parameter view edits the program, no cycle",
     [](MachineView& v) {
       v.status.REZIM = 26;
       v.status.PROGRAM = 9;
     },
     "T|avail|AVAILABLE|mode|EDIT|exec|READY|program|9|Fovr|100|Xact|0.000|Zact|0.000\n"
     "T|system|NORMAL||||\n"},
    {"set-up: PROGRAM is the menu entry, not a program",
     [](MachineView& v) {
       v.status.REZIM = 3;
       v.status.PROGRAM = 4;
     },
     "T|avail|AVAILABLE|mode|MANUAL_DATA_INPUT|exec|READY|program|UNAVAILABLE|Fovr|100|Xact|0.000|"
     "Zact|0.000\n"
     "T|system|NORMAL||||\n"},
    {"a machine in inches is given in millimetres",
     [](MachineView& v) {
       // This parameter byte switches the unit to inches. The count is then scaled by 25.4 and
       // printed with four decimals instead of three: 1000 is 1.000 in, thus 25.4000, and -2500 is
       // -2.500 in, thus -63.5000.
       v.eeprom[24] = 1;
       Put3(v.status.XOSA, 1000);  // 1.000 in
       Put3(v.status.ZOSA, -2500);
     },
     "T|avail|AVAILABLE|mode|MANUAL|exec|READY|program|UNAVAILABLE|Fovr|100|Xact|25.4000|"
     "Zact|-63.5000\n"
     "T|system|NORMAL||||\n"},
    {"the X read-out held while HYDR bit 0",
     [](MachineView& v) {
       // XOSA gets a different number on purpose: 9.999 in the output would mean that the live
       // position had leaked past the hold.
       v.status.HYDR = 0x01;
       v.x_held = 4321;
       Put3(v.status.XOSA, 9999);
     },
     "T|avail|AVAILABLE|mode|MANUAL|exec|READY|program|UNAVAILABLE|Fovr|100|Xact|4.321|Zact|0.000\n"
     "T|system|NORMAL||||\n"},
    {"an error is a FAULT with its code and text, and stops the machine",
     [](MachineView& v) { v.status.ERROD = 25; },
     "T|avail|AVAILABLE|mode|MANUAL|exec|STOPPED|program|UNAVAILABLE|Fovr|100|Xact|0.000|"
     "Zact|0.000\n"
     "T|system|FAULT|25|||ERROR 25: Servo X is off with error\n"},
    {"a two-line error text on one line", [](MachineView& v) { v.status.ERROD = 20; },
     "T|avail|AVAILABLE|mode|MANUAL|exec|STOPPED|program|UNAVAILABLE|Fovr|100|Xact|0.000|"
     "Zact|0.000\n"
     "T|system|FAULT|20|||ERROR 20: Communication with I/O board\n"},
    {"a warning is a WARNING, the cycle runs on",
     [](MachineView& v) {
       // PROGRAM stays untouched here, and in this mode its 0 is reported as a number, not as
       // UNAVAILABLE.
       v.status.REZIM = 21;
       v.status.AUT_STAV = 1;
       v.status.ERROD = 106;
     },
     "T|avail|AVAILABLE|mode|AUTOMATIC|exec|ACTIVE|program|0|Fovr|100|Xact|0.000|Zact|0.000\n"
     "T|system|WARNING|106|||Out of WSP\n"},
    {"an error without a text shows its code", [](MachineView& v) { v.status.ERROD = 57; },
     "T|avail|AVAILABLE|mode|MANUAL|exec|STOPPED|program|UNAVAILABLE|Fovr|100|Xact|0.000|"
     "Zact|0.000\n"
     "T|system|FAULT|57|||ERROR 57\n"},
    {"a mode code without a screen", [](MachineView& v) { v.status.REZIM = 7; },
     "T|avail|AVAILABLE|mode|UNAVAILABLE|exec|UNAVAILABLE|program|UNAVAILABLE|Fovr|100|"
     "Xact|0.000|Zact|0.000\n"
     "T|system|NORMAL||||\n"},
    {"link lost: everything UNAVAILABLE",
     [](MachineView& v) {
       // The running mode and the error are set to show that the lost link overrides both: neither
       // AUTOMATIC nor a FAULT may come through from the stale record.
       v.status.REZIM = 27;
       v.status.ERROD = 25;
       v.com_err = 1;
     },
     "T|avail|UNAVAILABLE|mode|UNAVAILABLE|exec|UNAVAILABLE|program|UNAVAILABLE|Fovr|UNAVAILABLE|"
     "Xact|UNAVAILABLE|Zact|UNAVAILABLE\n"
     "T|system|UNAVAILABLE||||\n"},
    {"no frame yet: everything UNAVAILABLE", [](MachineView& v) { v.frames = 0; },
     "T|avail|UNAVAILABLE|mode|UNAVAILABLE|exec|UNAVAILABLE|program|UNAVAILABLE|Fovr|UNAVAILABLE|"
     "Xact|UNAVAILABLE|Zact|UNAVAILABLE\n"
     "T|system|UNAVAILABLE||||\n"},
};

// Replaces the T that opens each line with kTime. An empty string comes back unchanged, which the
// case without changes needs.
std::string Stamped(std::string lines) {
  for (size_t at = 0; (at = lines.find("T|", at)) != std::string::npos; at += 2) {
    // "T|" also occurs inside lines, as in "FAULT|25" and "EDIT|exec", so only a match at the very
    // start or right after a newline is a placeholder.
    if (at != 0 && lines[at - 1] != '\n') continue;
    lines.replace(at, 1, kTime);
    // Moves to the last character of the inserted stamp; the loop's own step of 2 then passes it
    // and the bar, so the search goes on in the rest of the line.
    at += std::string(kTime).size() - 1;
  }
  return lines;
}

TEST(Shdr, SnapshotOfEachDataItem) {
  for (const SnapshotCase& c : kSnapshots) {
    SCOPED_TRACE(c.name);
    MachineView v = Base();
    c.set(v);
    // A null previous list asks for the whole snapshot, with the condition on a line of its own
    // after the other items.
    EXPECT_EQ(ShdrLines(ShdrItems(v), nullptr, kTime), Stamped(c.lines));
  }
}

// Both functions start from a separate Base(), so after does not build on before: a value that
// should stay the same has to be set in both. An empty lines string means that nothing is sent.
struct ChangeCase {
  const char* name;
  std::function<void(MachineView&)> before, after;
  const char* lines;
};

const ChangeCase kChanges[] = {
    {"nothing changed", [](MachineView&) {}, [](MachineView&) {}, ""},
    {"a change of the LCD alone is none of the adapter's", [](MachineView&) {},
     [](MachineView& v) { v.status.LCD1[0] = 'A'; }, ""},
    {"the override alone", [](MachineView&) {}, [](MachineView& v) { v.status.OVRD = 50; },
     "T|Fovr|50\n"},
    {"a cycle starts",
     [](MachineView& v) {
       v.status.REZIM = 26;
       v.status.PROGRAM = 1;
     },
     [](MachineView& v) {
       // PROGRAM is repeated so that it stays 1 on both sides and drops out of the line. Left out,
       // it would differ between the two views.
       v.status.REZIM = 27;
       v.status.PROGRAM = 1;
       v.status.AUT_STAV = 1;
     },
     "T|mode|AUTOMATIC|exec|ACTIVE\n"},
    {"an error raised", [](MachineView&) {}, [](MachineView& v) { v.status.ERROD = 22; },
     "T|exec|STOPPED\nT|system|FAULT|22|||ERROR 22: Left end of table\n"},
    {"an error cleared", [](MachineView& v) { v.status.ERROD = 22; }, [](MachineView&) {},
     "T|exec|READY\nT|system|NORMAL||||\n"},
    {"one error after another: the first cleared, then the second",
     [](MachineView& v) { v.status.ERROD = 22; }, [](MachineView& v) { v.status.ERROD = 23; },
     "T|system|NORMAL||||\nT|system|FAULT|23|||ERROR 23: Right end of table\n"},
    {"a warning after an error", [](MachineView& v) { v.status.ERROD = 22; },
     [](MachineView& v) { v.status.ERROD = 106; },
     "T|exec|READY\nT|system|NORMAL||||\nT|system|WARNING|106|||Out of WSP\n"},
    {"the link lost",
     [](MachineView& v) {
       v.status.REZIM = 27;
       v.status.AUT_STAV = 1;
     },
     [](MachineView& v) {
       // In this mode the program was a number before the loss, so it appears among the items
       // turning UNAVAILABLE. In the next case the manual mode has no program either way, so it is
       // missing from the line.
       v.status.REZIM = 27;
       v.status.AUT_STAV = 1;
       v.com_err = 1;
     },
     "T|avail|UNAVAILABLE|mode|UNAVAILABLE|exec|UNAVAILABLE|program|UNAVAILABLE|Fovr|UNAVAILABLE|"
     "Xact|UNAVAILABLE|Zact|UNAVAILABLE\nT|system|UNAVAILABLE||||\n"},
    {"the link back, an alarm meanwhile", [](MachineView& v) { v.com_err = 1; },
     [](MachineView& v) { v.status.ERROD = 106; },
     "T|avail|AVAILABLE|mode|MANUAL|exec|READY|Fovr|100|Xact|0.000|Zact|0.000\n"
     "T|system|WARNING|106|||Out of WSP\n"},
};

TEST(Shdr, ChangesCarryOnlyWhatChanged) {
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.name);
    MachineView a = Base(), b = Base();
    c.before(a);
    c.after(b);
    // The earlier items are kept in a named vector because ShdrLines takes their address. With
    // that list it writes only differences, and a condition going from one code to another gets a
    // NORMAL line before the new one.
    const std::vector<ShdrItem> was = ShdrItems(a);
    EXPECT_EQ(ShdrLines(ShdrItems(b), &was, kTime), Stamped(c.lines));
  }
}

// Every code with a screen of its own has a mode; none other has one.
TEST(Shdr, ModeOfEveryScreen) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int rezim = 0; rezim < 256; ++rezim) {
    SCOPED_TRACE(rezim);
    const std::string screen = ScreenInfoOf(static_cast<uint8_t>(rezim)).name;
    // Code 255 has a screen name other than ScrX but still no controller mode, so the name alone
    // cannot decide it.
    const bool own = screen != "ScrX" && rezim != 255;
    EXPECT_EQ(ControllerModeOf(static_cast<uint8_t>(rezim)) != nullptr, own) << screen;
  }
}

// Nothing an agent sends does anything but PING's answer.
TEST(Shdr, OnlyPingIsAnswered) {
  // Trailing blanks and a carriage return are tolerated, but the rest must match in full: "*
  // PINGS" shows that a prefix is not enough, and "*PING" that the space counts.
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"* PING", "* PONG 10000\n"},
      {"* PING\r", "* PONG 10000\n"},
      {"* PING ", "* PONG 10000\n"},
      {"* PONG 10000", ""},
      {"* PINGS", ""},
      {"*PING", ""},
      {"2024-05-07T09:13:02Z|mode|AUTOMATIC", ""},
      {"* calibration: Xact|1|0", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(AnswerTo(c.line), c.answer);
  }
}

}  // namespace
