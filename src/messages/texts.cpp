// The message line's texts. Texts with Czech letters are written in UTF-8
// and turned into Kamenický bytes by KAM at compile time; the others are
// plain ASCII. Spaces, carriage returns and spellings (the odd typo too) are
// the machine's established wording: keep them byte for byte.
#include "messages/texts.h"

#include "messages/kamenicky.h"

// The pointer itself is const, which alone would keep the name private to this source; the extern
// declaration in texts.h, included above, gives it the linkage msg.cpp needs, and the same goes
// for the arrays below. Msg shows this text ahead of the attention flag, errors and warnings, and
// MsgLineText returns a copy of it for LinkLost. It holds no carriage return, so PrintMsg stops at
// the terminating zero and centres it as one line at y 210; adding a carriage return would turn it
// into two lines at 205 and 215.
const char* const ComErrMsg = "Display is not refreshed.";

// By error code; 10..19 have no text.
const char* const ErrMsg[kErrMsgCount] = {
    "ATTENTION, some data or axis position \rcan be changed",   // 0: attention flag
    "ERROR 1: Switched off during motion.",                     // 1
    "ERROR 2: Front position of ball screw",                    // 2
    "ERROR 3: Back position of ball screw",                     // 3
    "ERROR 4: Cheeck sum error \r memory EPROM",                // 4
    "ERROR 6a: Watch dog",                                      // 5
    "ERROR 6: Program gets lost.",                              // 6
    "ERROR 7: XRAM error",                                      // 7
    "ERROR 6b: Program variable \r AUT_STAV",                   // 8
    "ERROR 6c: Program variable \r REZIM",                      // 9
    "",                                                         // 10
    "",                                                         // 11
    "",                                                         // 12
    "",                                                         // 13
    "",                                                         // 14
    "",                                                         // 15
    "",                                                         // 16
    "",                                                         // 17
    "",                                                         // 18
    "",                                                         // 19
    "ERROR 20: Communication with \r  I/O board ",              // 20
    "ERROR 21: Potenciometer",                                  // 21
    "ERROR 22: Left end of table",                              // 22
    "ERROR 23: Right end of table",                             // 23
    "ERROR 24: Waiting for cooperation",                        // 24
    "ERROR 25: Servo X is off with error",                      // 25
    "ERROR 26: Servo Z is off with error",                      // 26
    "ERROR 27: Initialization of servos",                       // 27
    "ERROR 28: Wrong setting of end point",                     // 28
    "ERROR 29: Wrong table state\r (zstav=..)",                 // 29
    "ERROR 30: Program  (unexpected \r use of subpodprogram)",  // 30
    "ERROR 31: Program \r(register bank 1)",                    // 31
    "ERROR 32: Program \r(register bank 2)",                    // 32
    "ERROR 33: Program \r(register bank 3)",                    // 33
    "ERROR 34: Encoder axis X ",                                // 34
    "ERROR 35: Encoder axis Z ",                                // 35
    "ERROR 36: Control difference too big \r axis X",           // 36
    "ERROR 37: Control difference too big \r axis Z",           // 37
    "ERROR 38: Servo X",                                        // 38
    "ERROR 39: Servo Z",                                        // 39
    "ERROR 40: Servo X",                                        // 40
    "ERROR 41: Servo Z",                                        // 41
    "ERROR 42: Check sum error \r1th part EEPROM",              // 42
    "ERROR 43: Check sum error \r2nd part EEPROM",              // 43
    "ERROR 44:",                                                // 44
    "ERROR 45: Bypass is too small",                            // 45
    "ERROR 46: Ends were lost \r(wrong check sum)",             // 46
    "ERROR 47: Serial EEPROM fault",                            // 47
    "ERROR 48: Your request for dressing/ris not acceptable",   // 48
    "ERROR 49: Dressing fault",                                 // 49
    "ERROR 50: Value passes over\r expected limits.",           // 50
};

// By warning code minus 100.
const char* const WarnMsg[kWarnMsgCount] = {
    "Power is off \rPush START and GO",                        // 100
    "Power is off\rPush START and GO",                         // 101
    "Push START and GO",                                       // 102
    "Push GO",                                                 // 103
    "Wait 1",                                                  // 104
    "Wait 2",                                                  // 105
    "Out of WSP",                                              // 106
    "Out of table position",                                   // 107
    "KAC = 1 (Input KAC is active)",                           // 108
    "No program",                                              // 109
    "Wrong advance",                                           // 110
    "Hand wheel locked",                                       // 111
    "Cover closed",                                            // 112
    "Wrong password",                                          // 113
    "Grinding enable is off.",                                 // 114
    "Changed grinding wheel?",                                 // 115
    "R94 -> PC",                                               // 116
    "PC -> R94",                                               // 117
    "Successful transfer",                                     // 118
    "Communication error",                                     // 119
    "Connection established",                                  // 120
    "New program",                                             // 121
    "R94 is learning",                                         // 122
    "Incongruity between programs \r display and base board",  // 123
    "XRAM is testing and reseting",                            // 124
    "Area of dressing",                                        // 125
    "Corrections are on.",                                     // 126
};

// Help texts by row of the screen's parameter table.
const char* const HelpB1[17] = {
    "FV = Final value\r     associated with axis A",          // 0
    "X0 = Stock removal +\r     security",                    // 1
    "X1 = Break feed rate F1",                                // 2
    "X2 = Break feed rate F2",                                // 3
    "F1 = Feed rate",                                         // 4
    "F2 = Feed rate",                                         // 5
    "F3 = Feed rate",                                         // 6
    "T1 = Dwell in X1",                                       // 7
    "T2 = Dwell in X2",                                       // 8
    "T3 = Dwell in zero",                                     // 9
    "Oz1 = Speed Z override \r      until X1 [%]",            // 10
    "Oz2 = Speed Z override \r      until X2 [%]",            // 11
    "Oz3 = Speed Z override \r      until zero [%]",          // 12
    "Oo1 = Override spindle rotation\r      until X1 [%]",    // 13
    "Oo2 = Override spindle rotation\r      until X2 [%]",    // 14
    "Oo3 = Override spindle rotation\r      until zero [%]",  // 15
    KAM("ZOFF = axiální posun v nule"),                       // 16
};

// Mode 17 selects this table through kHelpModes. Several names also occur in HelpB1, at other rows
// or with another meaning: Oz1 is row 10 there and row 12 here, and X1 is a feed rate break there
// but the end of rough grinding here, so a row cannot be carried over by its name. In row 8 the
// six spaces after the carriage return equal the length of "DW1 = ", which indents "in X1" past
// the name; PrintHelp adds no indent of its own, as both lines start at x 43.
const char* const HelpB2[18] = {
    "FV = Final value\r     associated with axis A",           // 0
    "X0 = Stock removal +\r     security",                     // 1
    "X1 = End of rough grinding",                              // 2
    "X2 = End of middle grinding",                             // 3
    "RIN = Rough increment ",                                  // 4
    "MIN = Middle increment",                                  // 5
    "FIN = Fine increment",                                    // 6
    "FINC = Feed rate",                                        // 7
    "DW1 = Number of spark out\r      in X1",                  // 8
    "DW2 = Number of spark out\r      in X2",                  // 9
    "DW3 = Number of spark out\r      in zero",                // 10
    "UVR = Increments in ends\r 0= both, 1= left, 2= right ",  // 11
    "Oz1 = Speed Z override \r      until X1 [%]",             // 12
    "Oz2 = Speed Z override \r      until X2 [%]",             // 13
    "Oz3 = Speed Z override \r      until zero [%]",           // 14
    "Oo1 = Override spindle rotation\r      until X1 [%]",     // 15
    "Oo2 = Override spindle rotation\r      until X2 [%]",     // 16
    "Oo3 = Override spindle rotation\r      until zero [%]",   // 17
};

// Selected by mode 35; the digit in the table's name is no guide to the mode, and kHelpModes alone
// holds the pairing. X1 to X8 stand one row below their number, so Xn is row n + 1: msg 2 shows X1
// and msg 9 shows X8, while msg 10 fails the count check in Msg and leaves the frame empty. All
// ten texts have two lines, with five spaces opening the second, the length of "FV = " or "X1 = ".
const char* const HelpB5[10] = {
    "FV = Final value\r     associated with axis A",  // 0
    "X0 = Stock removal +\r     security",            // 1
    "X1 = Position\r     related to axis A",          // 2
    "X2 = Position\r     related to axis A",          // 3
    "X3 = Position\r     related to axis A",          // 4
    "X4 = Position\r     related to axis A",          // 5
    "X5 = Position\r     related to axis A",          // 6
    "X6 = Position\r     related to axis A",          // 7
    "X7 = Position\r     related to axis A",          // 8
    "X8 = Position\r     related to axis A",          // 9
};

// Selected by mode 21. Both texts are single lines, so PrintHelp copies them whole and draws only
// at y 205: for "F = Feed rate" the copy stops at n = 13, help[13] is the terminating zero, and
// the second Text call is skipped. With two rows, msg 0 and 1 show a text and msg 2 is refused
// before the array is read. A third row needs the size raised here and in texts.h, as the two
// declarations must agree; the count in kHelpModes then follows from the header.
const char* const HelpB6[2] = {
    "F = Feed rate",          // 0
    "T = Spark out in zero",  // 1
};

// Selected by mode 22. The table mixes both layouts, since PrintHelp decides for each text by
// whether it finds a carriage return. Rows 0 and 1 have none and take one line. In row 2 the copy
// stops at n = 24, behind "out", so the second line begins at byte 25 with its five spaces and is
// drawn at y 215. The carriage return itself is skipped by the n + 1 and never reaches Text as
// part of the second line.
const char* const HelpB7[3] = {
    "INCL = Increment in left end",            // 0
    "INCR = Increment in right end",           // 1
    "DW = Number of spark out\r     in zero",  // 2
};

// Selected by mode 25. In rows 0 to 9 the row equals the program number in the text, so msg 7
// shows "Group program 7"; TP and SPE1 follow as rows 10 and 11. Msg uses the selected row
// directly as the index and compares no names, so the order here has to match the order of the
// screen's parameters. A row inserted before TP would move both last texts down by one, and the
// screen's row 10 would then show the new text instead of the bypass size.
const char* const HelpB10[12] = {
    "Group program 0",            // 0
    "Group program 1",            // 1
    "Group program 2",            // 2
    "Group program 3",            // 3
    "Group program 4",            // 4
    "Group program 5",            // 5
    "Group program 6",            // 6
    "Group program 7",            // 7
    "Group program 8",            // 8
    "Group program 9",            // 9
    "TP = Size of bypass",        // 10
    "SPE1 = Transmission speed",  // 11
};

// Selected by mode 26. The comma after each text matters, because C++ joins neighbouring string
// literals without complaint. Without the one after row 0, the first two texts would merge into
// one entry, NXD would move up to row 1, and row 2 would be filled with a null pointer. The count
// would still be 3, as it comes from the declared size; the null test in Msg would then leave row
// 2 with the frame alone.
const char* const HelpB11[3] = {
    "ABI = Dressing increment",                                       // 0
    "KAUD = Security distance for\r     return back after dressing",  // 1
    "NXD = Number of dressing passes",                                // 2
};

// Selected by mode 131. It stays an array despite its single text, because Help takes a reference
// to an array and deduces the count, here 1, from its type, and Msg can then treat it like the
// longer tables. Only msg 0 shows the text. Any other row number fails the count check, except
// 0xFF, which returns from Msg before the tables are searched; the result on the display is the
// same, a frame without help.
const char* const HelpJ4[1] = {
    "Position of dressing will be set.",  // 0
};

// Selected by mode 15. DW1 also occurs in HelpB2, where its text goes on to a second line with "in
// X1"; here it is complete in one line. In row 3 the copy stops at n = 33, behind "circle", and
// the second line starts at byte 34 with six spaces. These literals are plain ASCII and go to the
// drawing calls byte for byte. A text with Czech letters has to pass through KAM as in HelpP,
// since each accented letter takes two bytes in UTF-8 but one in the Kamenický encoding.
const char* const HelpKK[4] = {
    "INC = Grinding increment",                                    // 0
    "DW1 = Number of spark out",                                   // 1
    "PRUM = Diameter of drawed circle [km]",                       // 2
    "DIAPR = Diameter of drawed circle\r      for dressing [km]",  // 3
};

// Machine parameters P1..P59, row 0 for P1.
const char* const HelpP[59] = {
    "P1 = BAD X",                                            // 0
    "P2 = BAD Z",                                            // 1
    KAM("P3 = Kp X (proporciální složka)"),                  // 2
    KAM("P4 = Kd X (derivační složka)"),                     // 3
    "P5 = offset X",                                         // 4
    KAM("P6 = zrychlovací rampa X"),                         // 5
    KAM("P7 = zpomalovací rampa X"),                         // 6
    KAM("P8 = omezení rychlosti X"),                         // 7
    KAM("P9 = Kp Z (proporciální složka)"),                  // 8
    KAM("P10 = Kd Z (derivační složka)"),                    // 9
    "P11 = offset Z",                                        // 10
    KAM("P12 = zrychlovací rampa Z"),                        // 11
    KAM("P13 = zpomalovací rampa Z"),                        // 12
    KAM("P14 = omezení rychlosti Z"),                        // 13
    "P15 = jazyk",                                           // 14
    KAM("P16 = nula potenciometrů"),                         // 15
    "P17 = milimetry / palce",                               // 16
    KAM("P18 = měření laserem"),                             // 17
    KAM("P19 = konfigurace přepínače"),                      // 18
    KAM("P20 = min. průměr kotouče"),                        // 19
    KAM("P21 = max. průměr kotouče"),                        // 20
    KAM("P22 = čitatel převodu Z"),                          // 21
    KAM("P23 = jmenovatel převodu Z"),                       // 22
    KAM("P24 = zdvih přísuvu"),                              // 23
    KAM("P25 = prodlevy v úvratích"),                        // 24
    "P26 = ",                                                // 25
    "P27 = ",                                                // 26
    KAM("P28 = čitatel převodu X"),                          // 27
    KAM("P29 = jmenovatel převodu X"),                       // 28
    "P30 = ",                                                // 29
    "P31 = ",                                                // 30
    KAM("P32 = broušení pod úhlem"),                         // 31
    KAM("P33 = postupný zápich"),                            // 32
    KAM("P34 = konkáv / konvex"),                            // 33
    KAM("P35 = otáčky kotouče\r    0=ne, 1=in12, 2=dotaz"),  // 34
    "P36 = ",                                                // 35
    KAM("P37 = sériový přenos"),                             // 36
    "P38 = ",                                                // 37
    KAM("P39 = podélné vyjiskření"),                         // 38
    "P40 = ",                                                // 39
    "P41 = ",                                                // 40
    "P42 = ",                                                // 41
    "P43 = ",                                                // 42
    "P44 = ",                                                // 43
    "P45 = ",                                                // 44
    "P46 = ",                                                // 45
    "P47 = ",                                                // 46
    "P48 = typ programu Pgm0",                               // 47
    "P49 = typ programu Pgm1",                               // 48
    "P50 = typ programu Pgm2",                               // 49
    "P51 = typ programu Pgm3",                               // 50
    "P52 = typ programu Pgm4",                               // 51
    "P53 = typ programu Pgm5",                               // 52
    "P54 = typ programu Pgm6",                               // 53
    "P55 = typ programu Pgm7",                               // 54
    "P56 = typ programu Pgm8",                               // 55
    "P57 = typ programu Pgm9",                               // 56
    "P58 = ",                                                // 57
    "P59 = ",                                                // 58
};
