// ScrC, the controller's set-up mode: the menu of programs and machine
// functions with the picked entry (DATA3.PROGRAM) highlighted, its badge, a
// one-line summary and, while a value is dialled, the hand wheel beside it;
// and, once the controller has selected a machine parameter under
// "Parameters", the list of P1 to P59 with the help text of the selected one.
#include "screens/setup.h"

#include "graphics/text.h"
#include "link/records.h"
#include "messages/kamenicky.h"
#include "messages/msg.h"
#include "ui/format.h"
#include "ui/list.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

// [SECTION] Tables

const char* const PgmListC[kPgmListCCount] = {
    "Pgm 0",
    "Pgm 1",
    "Pgm 2",
    "Pgm 3",
    "Pgm 4",
    "Pgm 5",
    "Pgm 6",
    "Pgm 7",
    "Pgm 8",
    "Pgm 9",
    "A",
    "P",
    "K/K",
    "Group grinding",
    "Correction",
    "Linear dressing",
    "Regulation wheel speed",
    "Serial communication",
    "Wheel width",
    "K/K diameter wheel",
    "Set Up",
    "Parameters",
};

const char* const TxtC[kTxtCCount] = {
    "Plunge grinding",          // 0
    "Longitudinale",            // 1
    "Enter password: ",         // 2
    "Successively",             // 3
    "Koonkav/Konvex grinding",  // 4
};

namespace {

constexpr const uint8_t* E = DATA2.EEPROM;

constexpr prm None(uint8_t row) { return {row, 0, 0, nullptr}; }
constexpr prm U8(uint8_t row, const uint8_t* p) { return {row, 1, 0, p}; }
constexpr prm S8(uint8_t row, const uint8_t* p) { return {row, 4, 0, p}; }
constexpr prm Len(uint8_t row, const uint8_t* p) { return {row, 3, 0, p}; }
constexpr prm Flag(uint8_t row, const uint8_t* p) { return {row, 7, 0, p}; }
constexpr prm Type(uint8_t row, const uint8_t* p) { return {row, 10, 0, p}; }

}  // namespace

// Record i is parameter Pi, in row i - 1. Note P6..P8 and P12..P14: the
// speed limit comes before the two ramps in the memory image.
const prm PrmTblP[kPrmTblPCount] = {
    None(kNoRow),        // 0: nothing selected
    U8(0, E + 0),        // P1 BAD X
    U8(1, E + 1),        // P2 BAD Z
    U8(2, E + 2),        // P3 Kp X
    S8(3, E + 3),        // P4 Kd X
    S8(4, E + 4),        // P5 offset X
    U8(5, E + 6),        // P6 acceleration ramp X
    U8(6, E + 7),        // P7 deceleration ramp X
    U8(7, E + 5),        // P8 speed limit X
    U8(8, E + 12),       // P9 Kp Z
    S8(9, E + 13),       // P10 Kd Z
    S8(10, E + 14),      // P11 offset Z
    U8(11, E + 16),      // P12 acceleration ramp Z
    U8(12, E + 17),      // P13 deceleration ramp Z
    U8(13, E + 15),      // P14 speed limit Z
    U8(14, E + 22),      // P15 language
    U8(15, E + 23),      // P16 potentiometer zero
    {16, 8, 0, E + 24},  // P17 "mm" / "in"
    U8(17, E + 25),      // P18 laser measuring
    {18, 9, 0, E + 26},  // P19 "HTPAD" / "HDAPT"
    Len(19, E + 27),     // P20 minimum wheel diameter
    Len(20, E + 30),     // P21 maximum wheel diameter
    U8(21, E + 33),      // P22 Z ratio numerator
    U8(22, E + 34),      // P23 Z ratio denominator
    Len(23, E + 35),     // P24 infeed stroke
    Flag(24, E + 38),    // P25 dwells at the reversal points
    None(25),            // P26
    None(26),            // P27
    U8(27, E + 41),      // P28 X ratio numerator
    U8(28, E + 42),      // P29 X ratio denominator
    None(29),            // P30
    None(30),            // P31
    Flag(31, E + 48),    // P32 angular grinding
    Flag(32, E + 49),    // P33 successive plunge
    U8(33, E + 50),      // P34 concave / convex
    U8(34, E + 51),      // P35 wheel speed
    None(35),            // P36
    Flag(36, E + 53),    // P37 serial transfer
    None(37),            // P38
    {38, 0, 0, E + 55},  // P39 longitudinal spark-out: listed, no value shown
    None(39),            // P40
    None(40),            // P41
    None(41),            // P42
    None(42),            // P43
    None(43),            // P44
    None(44),            // P45
    None(45),            // P46
    None(46),            // P47
    Type(47, E + 64),    // P48 program type of Pgm 0
    Type(48, E + 65),    // P49 program type of Pgm 1
    Type(49, E + 66),    // P50 program type of Pgm 2
    Type(50, E + 67),    // P51 program type of Pgm 3
    Type(51, E + 68),    // P52 program type of Pgm 4
    Type(52, E + 69),    // P53 program type of Pgm 5
    Type(53, E + 70),    // P54 program type of Pgm 6
    Type(54, E + 71),    // P55 program type of Pgm 7
    Type(55, E + 72),    // P56 program type of Pgm 8
    Type(56, E + 73),    // P57 program type of Pgm 9
    None(57),            // P58
    None(58),            // P59
    None(kNoRow),        // 60: no row
    None(kNoRow),        // 61: no row
    None(kNoRow),        // 62: no row
    None(kNoRow),        // 63: no row
};

const char* const PrmListP[kPrmListPCount] = {
    "P1=",  "P2=",  "P3=",  "P4=",  "P5=",  "P6=",  "P7=",  "P8=",  "P9=",  "P10=", "P11=", "P12=",
    "P13=", "P14=", "P15=", "P16=", "P17=", "P18=", "P19=", "P20=", "P21=", "P22=", "P23=", "P24=",
    "P25=", "P26=", "P27=", "P28=", "P29=", "P30=", "P31=", "P32=", "P33=", "P34=", "P35=", "P36=",
    "P37=", "P38=", "P39=", "P40=", "P41=", "P42=", "P43=", "P44=", "P45=", "P46=", "P47=", "P48=",
    "P49=", "P50=", "P51=", "P52=", "P53=", "P54=", "P55=", "P56=", "P57=", "P58=", "P59=",
};

// [SECTION] Screen

namespace {

constexpr uint8_t kNoProgram = 109;  // the warning "No program"
constexpr uint8_t kParameters = 32;  // the menu entry of the machine parameters
constexpr uint8_t kAtRest = 0xFF;    // an entry with nothing to dial

// One entry of the menu: what the screen shows while DATA3.PROGRAM picks it.
struct MenuEntry {
  uint8_t program = 0;
  bool (*when)() = nullptr;     // a second condition; null: always
  uint8_t row = kNoRow;         // the menu row lit
  char badge[4] = "";           // the program badge; empty: none
  const char* keys[4] = {};     // F2 lines 1 and 2, F3 lines 1 and 2
  bool (*summary)() = nullptr;  // builds the summary line in s; false: none this frame
  uint8_t dial = kAtRest;       // the wheel's multiplier beside the summary while a value is set
};

// The letter of a program's badge, by its type code; blank for the others.
char TypeLetter(uint8_t type) {
  switch (type) {
    case 4:
    case 36: return 'P';
    case 9: return 'A';
    case 18:
    case 19:
    case 50: return '#';
    case 65: return 'W';
    default: return ' ';
  }
}

// [SECTION] Summary lines, built in s

bool NumberedProgram() {
  const uint8_t type = DATA3.TYP_PGM;
  if (type & kTypLongitudinal)
    strcpy_(s, TxtC[1]);
  else if ((DATA3.BITY & kBitySuccessive) && (type & kTypSuccessive))
    strcpy_(s, TxtC[3]);
  else
    strcpy_(s, TxtC[0]);
  if (DATA3.ERROD != kNoProgram) {
    strcat_(s, "  FV = ");
    f2s(t, DATA1.FV, 0, 3);
    strcat_(s, t);
  }
  return true;
}

bool ProgramA() {
  strcpy_(s, TxtC[1]);
  strcat_(s, "  INCL = ");
  c2s(t, &DATA1.F1[1], 0);
  strcat_(s, t);
  strcat_(s, "  INCP = ");
  c2s(t, &DATA1.F2[1], 0);
  strcat_(s, t);
  return true;
}

bool ProgramP() {
  strcpy_(s, TxtC[0]);
  strcat_(s, "  SPEED = ");
  d2s(t, DATA1.F1, 0);
  strcat_(s, t);
  return true;
}

bool ConcaveConvex() {
  strcpy_(s, TxtC[4]);
  return true;
}

// A value being dialled in DATA3.VAR: its name, the value with dp decimals
// and the unit.
bool Dialled(const char* name, uint8_t dp, const char* unit) {
  strcpy_(s, name);
  f2s(t, DATA3.VAR, 0, dp);
  strcat_(s, t);
  strcat_(s, unit);
  return true;
}

bool WheelDiameter() { return Dialled(KAM("Prumer kotouče SD = "), 3, "  mm"); }
bool WheelWidth() { return Dialled("B = ", 3, "  mm"); }
bool Cosine() { return Dialled("cos = ", 4, "  "); }

// The peripheral speed is a whole byte, the last of VAR.
bool PeripheralSpeed() {
  strcpy_(s, KAM("Obvodová rychlost SP = "));
  b2s(t, &DATA3.VAR[2], 0);
  strcat_(s, t);
  strcat_(s, "  m/sec");
  return true;
}

// The password shows only while it is dialled.
bool Password() {
  if (!(DATA3.TLAC & kTlacSet)) return false;
  strcpy_(s, TxtC[2]);
  t2s(t, DATA3.VAR, 0);
  strcat_(s, t);
  return true;
}

// Under "Regulation wheel speed" the low four bits of PARAMETR pick the
// diameter SD; with none the peripheral speed SP is set.
bool DiameterPicked() { return (DATA3.PARAMETR & 0x0F) != 0; }

// [SECTION] The menu

// Programs 0 to 9 are one entry of their own (NumberedEntry).
constexpr MenuEntry kMenu[] = {
    {.program = 10, .row = 10, .badge = "A", .summary = ProgramA},
    {.program = 11, .row = 11, .badge = "P", .summary = ProgramP},
    {.program = 12, .row = 12, .badge = "K/K", .summary = ConcaveConvex},
    {.program = 13, .row = 13, .badge = "G"},
    {.program = 15, .row = 14, .badge = "d"},
    // The dressing badge: "DIA" with the large font's narrow serif I.
    {.program = 16,
     .row = 15,
     .badge = "D\x7F"
              "A",
     .keys = {"ADJ", "DIA"}},
    {.program = 21,
     .when = DiameterPicked,
     .row = 16,
     .keys = {nullptr, nullptr, "SET", "SD"},
     .summary = WheelDiameter,
     .dial = 3},
    {.program = 21,
     .row = 16,
     .keys = {nullptr, nullptr, "SET", "SP"},
     .summary = PeripheralSpeed,
     .dial = 0},  // a whole byte: no multiplier
    {.program = 22, .row = 17},
    {.program = 23, .row = 18, .keys = {"RES", nullptr, "SET"}, .summary = WheelWidth, .dial = 3},
    {.program = 30, .row = 20, .keys = {"SET", "1.0", "SET"}, .summary = Cosine, .dial = 3},
    {.program = 31, .row = 20, .keys = {"SET", "UP"}},
    // No parameter selected yet: the password first.
    {.program = kParameters,
     .row = 21,
     .keys = {nullptr, nullptr, "SET"},
     .summary = Password,
     .dial = 0},
};

// A numbered program: its row, and a badge of its type letter and digit.
MenuEntry NumberedEntry(uint8_t program) {
  MenuEntry e{.program = program, .row = program, .summary = NumberedProgram};
  e.badge[0] = TypeLetter(DATA3.TYP_PGM);
  e.badge[1] = static_cast<char>('0' + program);
  return e;
}

// The entry DATA3.PROGRAM picks; a number the menu does not have lights
// no row and shows nothing of its own.
MenuEntry Picked(uint8_t program) {
  if (program <= 9) return NumberedEntry(program);
  for (const MenuEntry& e : kMenu)
    if (e.program == program && (!e.when || e.when())) return e;
  return {};
}

void MachineParameters() {
  Label("PRM");
  Btns[2] = "RES";
  Btns[4] = "SET";
  Buttons(Btns);
  prm2s(PrmTblP, kPrmTblPCount);
  // A number past the table selects nothing, as the rowless ones do.
  const uint8_t row = PrmRow(PrmTblP, kPrmTblPCount, DATA3.PARAMETR);
  List(25, 63, 120, 9, PrmListP, PrmP, kPrmListPCount, row, &PPos, DATA3.TLAC & kTlacSet);
  HandWheel(HWPos[5].x, static_cast<uint8_t>(HWPos[5].y), 0);
  Msg(224, row);
}

}  // namespace

void ScrC() {
  ScrBkgr();
  if (DATA3.PROGRAM == kParameters && DATA3.PARAMETR != 0) {
    MachineParameters();
    return;
  }

  const MenuEntry e = Picked(DATA3.PROGRAM);
  if (e.badge[0]) PgmLabel(e.badge);
  for (int k = 0; k < 4; ++k) Btns[2 + k] = e.keys[k];
  s[0] = 0;
  const bool summary = e.summary && e.summary();

  Text(15, 20, " !", SYMBOL, ColInk);  // the set-up pictogram: an arrow into a bracket
  Buttons(Btns);
  List(25, 63, 236, 8, PgmListC, nullptr, kPgmListCCount, e.row, &PgmListCPos, 0);
  if (summary) PgmInfo(25, 178, 236, s);
  if (e.dial != kAtRest && (DATA3.TLAC & kTlacSet))
    HandWheel(HWPos[6].x, static_cast<uint8_t>(HWPos[6].y), e.dial);
  else
    HandWheel(HWPos[5].x, static_cast<uint8_t>(HWPos[5].y), 0);
  Msg(32, 0);
}
