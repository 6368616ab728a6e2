/*
 * Picks the single most urgent message and draws it in the framed strip, or the help text of the
 * selected row when nothing is reported. Msg tests the link flag, the attention bit and ERROD in
 * that order and returns at the first hit, so each case brings its own colours. MsgLineOf repeats
 * this ranking without drawing; a change to the order or the code ranges belongs in both. The
 * drawing path works in the shared buffers s and t, while MsgLineText builds strings of its own.
 */
#include "messages/msg.h"

#include "graphics/draw.h"
#include "graphics/text.h"
#include "link/com.h"
#include "link/records.h"
#include "messages/texts.h"
#include "ui/format.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

namespace {

constexpr uint8_t kWarnFirst = 100;

struct HelpMode {
  uint8_t mode;
  HelpTable table;
};

template <int N>
constexpr HelpTable Help(const char* const (&texts)[N]) {
  // N is deduced from the array's declared size, so the count follows the table by itself; a plain
  // pointer would not match the parameter.
  return {texts, N};
}

const HelpMode kHelpModes[] = {
    {15, Help(HelpKK)},  {16, Help(HelpB1)},  {17, Help(HelpB2)},  {21, Help(HelpB6)},
    {22, Help(HelpB7)},  {25, Help(HelpB10)}, {26, Help(HelpB11)}, {35, Help(HelpB5)},
    {131, Help(HelpJ4)}, {224, Help(HelpP)},
};

void Fill(char color) { FillWin(10, 205, 260, 228, color); }

// The text of a code, or, for a code the tables have no text for, the code
// itself in t ("ERROR 57"), so the operator can still look it up.
const char* CodeText(const char* const* table, int count, int index, const char* word,
                     uint8_t code) {
  if (index >= 0 && index < count && table[index]) return table[index];
  // strccpy returns the length copied, so the digits land right behind the word. The result stays
  // in t because PrintMsg then copies it into s; the next code without a text overwrites it.
  b2s(t + strccpy(t, word, 0), &code, 0);
  return t;
}

const char* Warning(uint8_t code) {
  // The subtraction is done in int: 57, possible through mode 200, gives -43 and 130 gives 30,
  // both outside the 27 entries, so CodeText names the code instead.
  return CodeText(WarnMsg, kWarnMsgCount, code - kWarnFirst, "WARNING ", code);
}

}  // namespace

void PrintMsg(const char* msg, uint8_t color) {
  const uint8_t n = strccpy(s, msg, '\r');
  const char c = static_cast<char>(color);
  // n is where the copy stopped: 12 for "Power is off\rPush START and GO", whose second line
  // starts at 13. A zero there means there is no second line, and n + 1 would lie past the
  // terminator.
  if (msg[n] == 0) {
    CText(135, 210, s, SMALL, c);
    return;
  }
  CText(135, 205, s, SMALL, c);
  CText(135, 215, msg + n + 1, SMALL, c);
}

void PrintHelp(const char* help) {
  const uint8_t n = strccpy(s, help, '\r');
  Text(12, 207, "\x16\x17", SYMBOL, ColInk);
  Text(12, 207, "\x18\x19", SYMBOL, ColMarker);
  Char(12, 207, 0x1A, SYMBOL, ColBadge);
  Char(26, 207, 0x1B, SYMBOL, ColHelpDark);
  Text(12, 207, "\x1C\x1D", SYMBOL, ColAccent);
  Text(43, 205, s, SMALL, ColInk);
  if (help[n]) Text(43, 215, help + n + 1, SMALL, ColInk);
}

void Msg(uint8_t mode, uint8_t msg) {
  Box(8, 203, 261, 229);
  if (ComErr.load()) {
    Fill(ColBadge);
    PrintMsg(ComErrMsg, ColInk);
    return;
  }
  if (DATA3.BITY & kBityAttention) {
    Fill(ColAlert);
    PrintMsg(ErrMsg[0], ColAccent);
    return;
  }
  // Read once, so that the range test, the colour and the text below agree on one value.
  const uint8_t code = DATA3.ERROD;
  if (code >= 1 && code < kWarnFirst) {
    Fill(ColAlert);
    PrintMsg(CodeText(ErrMsg, kErrMsgCount, code, "ERROR ", code), ColAccent);
    return;
  }
  if (code >= kWarnFirst) {
    Fill(ColAccent);
    PrintMsg(Warning(code), ColInk);
    return;
  }
  // Comes before the mode 200 test, so a screen cannot ask for warning 255 this way.
  if (msg == 0xFF) return;
  if (mode == 200) {
    Fill(ColAccent);
    PrintMsg(Warning(msg), ColInk);
    return;
  }
  for (const HelpMode& h : kHelpModes)
    if (h.mode == mode) {
      // The count is checked before the entry is read: mode 16 has 17 rows, so msg 17 leaves just
      // the frame.
      if (msg < h.table.count && h.table.texts[msg]) PrintHelp(h.table.texts[msg]);
      return;
    }
}

MsgLine MsgLineOf(bool link_lost, uint8_t bity, uint8_t errod) {
  if (link_lost) return {MsgLineKind::LinkLost, 0};
  if (bity & kBityAttention) return {MsgLineKind::Attention, 0};
  if (errod >= 1 && errod < kWarnFirst) return {MsgLineKind::Error, errod};
  if (errod >= kWarnFirst) return {MsgLineKind::Warning, errod};
  return {};
}

MsgLine CurrentMsgLine() { return MsgLineOf(ComErr.load() != 0, DATA3.BITY, DATA3.ERROD); }

const char* MsgLineKindName(MsgLineKind k) {
  switch (k) {
    case MsgLineKind::None: return "none";
    case MsgLineKind::Warning: return "warning";
    case MsgLineKind::Error: return "error";
    case MsgLineKind::Attention: return "attention";
    case MsgLineKind::LinkLost: return "link lost";
  }
  return "?";
}

std::string MsgLineText(MsgLine line) {
  const auto coded = [&](const char* const* table, int count, int index, const char* word) {
    if (index >= 0 && index < count && table[index]) return std::string(table[index]);
    return word + std::to_string(line.code);
  };
  switch (line.kind) {
    case MsgLineKind::None: return "";
    case MsgLineKind::LinkLost: return ComErrMsg;
    case MsgLineKind::Attention: return ErrMsg[0];
    case MsgLineKind::Error: return coded(ErrMsg, kErrMsgCount, line.code, "ERROR ");
    case MsgLineKind::Warning:
      return coded(WarnMsg, kWarnMsgCount, line.code - kWarnFirst, "WARNING ");
  }
  return "";
}
