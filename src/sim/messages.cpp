// What the model wants shown: the message code (ERROD), the attention bit
// (BITY bit 0) and the old LCD's two lines. Each is written only when what
// the model wants changes, so a scenario's own value stays until then.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/model.h"

namespace {

constexpr int32_t kMessageMs = 2500;  // transient errors and warnings

// The first match wins, so the order of the tests is the priority: the power-on prompts hide a
// flashed code, and a flashed code hides the standing warnings. 0 means there is nothing to show.
uint8_t WantedCode(SimController* c) {
  if (c->power == SimPower::Prompt) return kWarnPowerOff;
  if (c->power == SimPower::WheelQuery) return kWarnChangedWheel;
  if (c->transientMs > 0) return c->transient;
  const data3& d = S(c);
  if (c->cycle.running && c->cycle.view == kModeDressing) return kWarnDressing;
  // Only programs 0..9 have a type to look up; one whose type is not in the view table gets the
  // warning.
  if (d.REZIM == kModeSetup && d.PROGRAM <= 9) {
    uint8_t param = 0, run = 0;
    if (!ProgramViews(d.PROGRAM, EE(c), &param, &run)) return kWarnNoProgram;
  }
  if (d.REZIM == kModePushGo && c->goView == 0) return kWarnNoProgram;
  // A cycle or a move takes the axes off the work start position on purpose, so only an idle
  // running view warns.
  if (IsRunningView(d.REZIM) && !c->cycle.running && !c->move.active && !AtWsp(c))
    return kWarnOutOfWsp;
  return 0;
}

// "-12.345" into out (at least 8 characters of room).
void Fix3(int32_t v, char* out, size_t n) {
  // The sign is taken apart because integer division loses it for small values: -500 must give
  // -0.500, not 0.500.
  const char* sign = v < 0 ? "-" : "";
  const int64_t a = std::llabs(static_cast<int64_t>(v));
  std::snprintf(out, n, "%s%lld.%03lld", sign, static_cast<long long>(a / 1000),
                static_cast<long long>(a % 1000));
}

const char* ModeName(uint8_t rezim) {
  const ModeDef& m = ModeOf(rezim);
  if (m.name) return m.name;
  switch (m.cls) {
    case ModeClass::ParameterView: return "PROGRAM DATA";
    case ModeClass::RunningView: return "AUTOMATIC";
    case ModeClass::Other: break;
  }
  return "R94";
}

void ComposeLcd(SimController* c, char* lcd) {
  const data3& d = S(c);
  char l1[40], l2[40], x[16], z[16];
  std::snprintf(l1, sizeof l1, "%s", ModeName(d.REZIM));
  Fix3(Get3(d.XOSA), x, sizeof x);
  Fix3(Get3(d.ZOSA), z, sizeof z);
  std::snprintf(l2, sizeof l2, "X%s Z%s", x, z);
  if (d.REZIM == kModeDiagnostic) {
    std::snprintf(l2, sizeof l2, "PANEL %02X %02X", c->lastMsg[0], c->lastMsg[1]);
  } else if (d.REZIM == kModeLaser) {
    std::snprintf(l1, sizeof l1, "%s", c->touchMs > 0 ? "MEASURING..." : "LASER READY");
    Fix3(Get3(d.XOSX) - Get3(d.XABS), x, sizeof x);
    std::snprintf(l2, sizeof l2, "D=%s", x);
  } else if (c->cycle.running && d.AUT_STAV != 0) {
    std::snprintf(l1, sizeof l1, "CYCLE %u/%u", unsigned{d.AUT_STAV}, unsigned{d.TCH_STAV});
  }
  // Each line is 16 bytes without a terminator, padded with blanks and cut: X-12.345 Z-100.000 is
  // 18 long and shows as X-12.345 Z-100.0.
  std::memset(lcd, ' ', 32);
  std::memcpy(lcd, l1, std::min<size_t>(16, std::strlen(l1)));
  std::memcpy(lcd + 16, l2, std::min<size_t>(16, std::strlen(l2)));
}

}  // namespace

// A new flash replaces one still showing and starts the full time again.
void Flash(SimController* c, uint8_t code) {
  c->transient = code;
  c->transientMs = kMessageMs;
}

void ShowMessages(SimController* c) {
  data3& d = S(c);
  const uint8_t code = WantedCode(c);
  // Compared with the last code written, not with ERROD itself, which would overwrite a scenario's
  // value on the next call.
  if (code != c->shownCode) {
    d.ERROD = code;
    c->shownCode = code;
  }
  const bool attention = c->move.active;
  if (attention != c->shownAttention) {
    d.BITY = static_cast<uint8_t>(attention ? d.BITY | kBityAttention : d.BITY & ~kBityAttention);
    c->shownAttention = attention;
  }
  char lcd[32];
  ComposeLcd(c, lcd);
  if (std::memcmp(lcd, c->shownLcd, 32) != 0) {
    std::memcpy(c->shownLcd, lcd, 32);
    std::memcpy(d.LCD1, lcd, 16);
    std::memcpy(d.LCD2, lcd + 16, 16);
  }
}
