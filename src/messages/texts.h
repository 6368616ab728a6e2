// The fixed texts of the message line: the link-lost text, the attention and
// error texts, the warning texts and the help texts of the screens' parameter
// tables. Every text is a NUL-terminated Kamenický byte string in static
// storage; a carriage return (0x0D) splits it into a first and a second line,
// and leading spaces of the second line position it. No entry is null: codes
// without a text have the empty string.
#pragma once

constexpr int kErrMsgCount = 51, kWarnMsgCount = 27;

extern const char* const ComErrMsg;
extern const char* const ErrMsg[kErrMsgCount];    // index: error code 0..50
extern const char* const WarnMsg[kWarnMsgCount];  // index: warning code - 100

// Help tables, indexed by the selected row of the screen's parameter table.
struct HelpTable {
  const char* const* texts;
  int count;
};
extern const char* const HelpB1[17];
extern const char* const HelpB2[18];
extern const char* const HelpB5[10];
extern const char* const HelpB6[2];
extern const char* const HelpB7[3];
extern const char* const HelpB10[12];
extern const char* const HelpB11[3];
extern const char* const HelpJ4[1];
extern const char* const HelpKK[4];
extern const char* const HelpP[59];
