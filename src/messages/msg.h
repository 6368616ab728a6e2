// The message and help line near the bottom of the display: one framed area
// that shows, most urgent first, that the link is lost, the controller's
// attention flag, its error, its warning, and only when all is well the help
// text of the selected parameter or a warning the screen asks for.
//
// Codes from the wire that have no text show the code itself ("ERROR 57",
// "WARNING 130") in the colours of their range; a help number past its
// table shows the frame alone. Uses the scratch buffers s and t.
#pragma once
#include <cstdint>
#include <string>

// Help modes: msg is the selected row of the screen's table.
//   15 HelpKK  16 HelpB1  17 HelpB2  21 HelpB6  22 HelpB7  25 HelpB10
//   26 HelpB11 35 HelpB5  131 HelpJ4 224 HelpP
// Mode 200 shows warning code msg in the warning colours. msg 0xFF (a row
// without a number) shows no help; any other mode shows no help.
void Msg(uint8_t mode, uint8_t msg);
// One line centred at y 210, or two lines at y 205 and 215, split at the
// first carriage return; the first line goes through s.
void PrintMsg(const char* msg, uint8_t color);
// The help symbol, then the text left-aligned at x 43, y 205 (and 215).
void PrintHelp(const char* help);

// What the line shows from the link and the controller, whatever the screen:
// the part of Msg's order that comes before the screen's own help. Read by
// the alarm journal, the captures of a replay and anyone who reports it.
enum class MsgLineKind : uint8_t { None, Warning, Error, Attention, LinkLost };
struct MsgLine {
  MsgLineKind kind = MsgLineKind::None;
  uint8_t code = 0;  // DATA3.ERROD for an error or a warning, else 0
  bool operator==(const MsgLine&) const = default;
};
// From the link-lost flag, BITY and ERROD, in Msg's order; CurrentMsgLine
// reads them from ComErr and DATA3.
MsgLine MsgLineOf(bool link_lost, uint8_t bity, uint8_t errod);
MsgLine CurrentMsgLine();
// "none", "warning", "error", "attention", "link lost".
const char* MsgLineKindName(MsgLineKind k);
// The text the line shows for it, Kamenický bytes with a carriage return
// between two lines ("ERROR 57" for a code without a text); "" for None.
std::string MsgLineText(MsgLine line);
