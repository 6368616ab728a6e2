/*
 * Turns a MachineView and recent LineEvents into JSON text for the network. StateDocument adds the
 * time to what StateJson builds, and StateJson calls EventJson for the events and LineJson for the
 * current line, so both describe a message line alike. CodeText supplies the wording of numbered
 * messages, and IsoTime the stamps. Nothing here keeps state between calls.
 */
#include "fleet/state.h"

#include <cstdio>

#include "fleet/text.h"
#include "messages/texts.h"
#include "ui/format.h"

using nlohmann::json;

namespace {

// Splits the one code byte: 1..99 are errors, 100 and up warnings, and 0 is neither.
constexpr uint8_t kWarnFirst = 100;

// These strings are also the page's CSS class names, and its script tests for "none".
const char* KindName(MsgLineKind k) {
  switch (k) {
    case MsgLineKind::None: return "none";
    case MsgLineKind::Warning: return "warning";
    case MsgLineKind::Error: return "error";
    case MsgLineKind::Attention: return "attention";
    case MsgLineKind::LinkLost: return "link";
  }
  return "none";
}

// Thousandths of the length unit as the read-outs show them, in units.
double Length(int32_t thousandths) { return thousandths / 1000.0; }

json Coded(uint8_t code) { return {{"code", code}, {"text", CodeText(code)}}; }

}  // namespace

// Warnings index their table from 100, so code 130 reads WarnMsg[30], or gives "WARNING 130" when
// the table is shorter.
std::string CodeText(uint8_t code) {
  if (code >= kWarnFirst) {
    const int i = code - kWarnFirst;
    if (i < kWarnMsgCount) return MessageLine(WarnMsg[i]);
    return "WARNING " + std::to_string(code);
  }
  if (code < kErrMsgCount) return MessageLine(ErrMsg[code]);
  return "ERROR " + std::to_string(code);
}

// The calendar by arithmetic (days since 1970 to year, month, day in the
// proleptic Gregorian calendar), the same on every system: no gmtime_r.
std::string IsoTime(int64_t unix_ms) {
  int64_t days = unix_ms / 86400000, ms = unix_ms % 86400000;
  // Division truncates toward zero, so a time before 1970 needs a borrow: -1 ms becomes day -1
  // with 86399999 ms left.
  if (ms < 0) {
    ms += 86400000;
    --days;
  }
  // Counts days from 1 March of year 0, which puts the leap day last in each counted year. Day 0
  // gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1 January; January and
  // February belong to the next calendar year, so 1600 + 369 + 1 = 1970.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;                                       // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11], from March
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  const int secs = static_cast<int>(ms / 1000);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month, day,
                secs / 3600, secs / 60 % 60, secs % 60, static_cast<int>(ms % 1000));
  return buf;
}

json LineJson(MsgLine line) {
  json j = {{"kind", KindName(line.kind)}};
  switch (line.kind) {
    case MsgLineKind::None: break;
    case MsgLineKind::Warning:
    case MsgLineKind::Error:
      j["code"] = line.code;
      j["text"] = CodeText(line.code);
      break;
    case MsgLineKind::Attention: j["text"] = MessageLine(ErrMsg[0]); break;
    case MsgLineKind::LinkLost: j["text"] = MessageLine(ComErrMsg); break;
  }
  return j;
}

// The link tests come first: a lost link that returns to an empty line is "link back", not
// "cleared". One error replacing another counts as "raised".
json EventJson(const LineEvent& e) {
  const char* what = e.now.kind == MsgLineKind::LinkLost   ? "link lost"
                     : e.was.kind == MsgLineKind::LinkLost ? "link back"
                     : e.now.kind == MsgLineKind::None     ? "cleared"
                                                           : "raised";
  return {{"time", IsoTime(e.unix_ms)},
          {"event", what},
          {"mode", e.mode},
          {"line", LineJson(e.now)},
          {"previous", LineJson(e.was)}};
}

json StateJson(const MachineView& v, const LineEvent* events, size_t n) {
  const data3& d = v.status;
  const ScreenInfo screen = ScreenInfoOf(d.REZIM);
  json program_type = nullptr;
  // The bound keeps the index inside the 75 EEPROM bytes: program 9 reads byte 73. A higher number
  // leaves program_type null.
  if (d.PROGRAM <= 9) {
    const uint8_t code = v.eeprom[64 + d.PROGRAM];
    const char* name = ProgramType(code);
    program_type = {{"code", code}, {"name", name ? json(name) : json(nullptr)}};
  }
  // The X read-out keeps its last value while the axis is frozen.
  const int32_t x = (d.HYDR & 0x01) ? v.x_held : ldt(d.XOSA);
  // Bit 6 of TLAC picks which reference, VABS or XABS, is subtracted from XOSX to give A.
  const bool vabs = d.TLAC & 0x40;
  const int32_t a = ldt(d.XOSX) - ldt(vabs ? d.VABS : d.XABS);
  constexpr const char* kKeyNames[] = {"F1", "F2", "F3", "F4"};
  json keys = json::array();
  for (int k = 0; k < 4; ++k)
    if (v.keys & (1 << k)) keys.push_back(kKeyNames[k]);
  const bool error = d.ERROD >= 1 && d.ERROD < kWarnFirst;
  const bool warning = d.ERROD >= kWarnFirst;
  json recent = json::array();
  for (size_t i = 0; i < n; ++i) recent.push_back(EventJson(events[i]));
  // A lost link outranks frames already received, so "up" needs both a frame and no link error.
  // The json(nullptr) arms give both sides of each conditional the same type.
  return {
      {"mode", d.REZIM},
      {"screen", screen.name},
      {"screen_text", screen.text},
      {"program", d.PROGRAM},
      {"program_type", program_type},
      {"cycle_phase", d.AUT_STAV},
      {"axes", {{"X", Length(x)}, {"Z", Length(ldt(d.ZOSA))}, {"A", Length(a)}}},
      {"unit", v.eeprom[24] == 0 ? "mm" : "in"},
      {"override", d.OVRD},
      {"error", error ? Coded(d.ERROD) : json(nullptr)},
      {"warning", warning ? Coded(d.ERROD) : json(nullptr)},
      {"attention", (d.BITY & 0x01) != 0},
      {"line", LineJson(LineOf(v))},
      {"link", v.com_err  ? "lost"
               : v.frames ? "up"
                          : "waiting"},
      {"switch", v.prep},
      {"keys", keys},
      {"lcd", {LcdLine(d.LCD1, sizeof d.LCD1), LcdLine(d.LCD2, sizeof d.LCD2)}},
      {"events", recent},
  };
}

// The time is added last because StateJson must stay free of it for states to be compared. dump()
// throws on text that is not valid UTF-8, so the strings must be converted beforehand.
std::string StateDocument(const MachineView& v, const LineEvent* events, size_t n,
                          int64_t unix_ms) {
  json j = StateJson(v, events, n);
  j["time"] = IsoTime(unix_ms);
  return j.dump();
}
