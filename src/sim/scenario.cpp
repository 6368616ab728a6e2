/*
 * Turns scenario text into a list of steps and plays that list against a session. ParseScenario
 * cuts the text into lines, and ParseLine checks and encodes the words of each, so playing needs
 * no further parsing. ScenarioAdvance then runs immediate steps through Execute in one go and
 * stops at waits and expectations, where it spends the caller's time through SessionStep. Progress
 * lives in ScenarioRun, which must be kept between calls; the parsed scenario is only read. Field
 * expectations look at the model's records, message expectations consume the session's inbox.
 */
#include "sim/scenario.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// [SECTION] Parsing ------------------------------------------------------------

std::string_view Trim(std::string_view s) {
  // '\r' counts as blank so that lines ending in CR LF parse like those ending in LF alone.
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The line without its comment: '#' outside a quoted text.
std::string_view StripComment(std::string_view s) {
  // Each quote flips the state, so after an unclosed quote a '#' stays part of the line.
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == '#' && !quoted) return s.substr(0, i);
  }
  return s;
}

// Splits off the first word.
std::string_view Word(std::string_view* s) {
  *s = Trim(*s);
  // Only a space or tab ends a word, and an exhausted line yields an empty word rather than an
  // error.
  size_t end = 0;
  while (end < s->size() && (*s)[end] != ' ' && (*s)[end] != '\t') ++end;
  std::string_view w = s->substr(0, end);
  *s = Trim(s->substr(end));
  return w;
}

// Both limits are included. The value is written before the range is tested, so on false `v` may
// hold an out-of-range number; callers pass a local and copy it only on success.
bool Number(std::string_view w, int64_t lo, int64_t hi, int64_t* v) {
  return ParseNumber(w, v) && *v >= lo && *v <= hi;
}

bool Milliseconds(std::string_view w, uint32_t* ms) {
  int64_t v;
  if (!Number(w, 0, kScenarioMaxMs, &v)) return false;
  *ms = static_cast<uint32_t>(v);
  return true;
}

// "F1".."F4" or the wire index 0..3.
bool KeyIndex(std::string_view w, uint8_t* key) {
  // The position in this table is the wire index, and the order is not numeric: F2 gives 3 and F4
  // gives 1.
  static const char* const kNames[4] = {"F1", "F4", "F3", "F2"};
  for (uint8_t i = 0; i < 4; ++i)
    if (w == kNames[i]) {
      *key = i;
      return true;
    }
  int64_t v;
  if (!Number(w, 0, 3, &v)) return false;
  *key = static_cast<uint8_t>(v);
  return true;
}

bool StateByte(std::string_view w, uint8_t* state) {
  int64_t v;
  // Bits 0..2 hold the position plus one, so 0x01 is position 0 and 0x00 is refused; 0x08 and 0x09
  // fail for bit 3.
  if (!Number(w, 0, 255, &v) || (v & 7) == 0 || (v & 8) != 0) return false;
  *state = static_cast<uint8_t>(v);
  return true;
}

// "l 0", "L F3", "0x01" after the words key/state.
bool PanelWords(std::string_view what, std::string_view* rest, PanelMsg* m, std::string* why) {
  if (what == "state") {
    if (!StateByte(Word(rest), &m->value)) {
      *why = "a state byte has the switch position + 1 in bits 0..2 and bit 3 clear";
      return false;
    }
    m->kind = PanelKind::State;
    return true;
  }
  // Reached only from a panel step, since ParseLine passes just key and state here for an
  // expectation. Position 3 becomes the value 4, the same message as "state 0x04".
  if (what == "switch") {
    int64_t pos;
    if (!Number(Word(rest), 0, 6, &pos)) {
      *why = "the switch has the positions 0..6";
      return false;
    }
    m->kind = PanelKind::State;
    m->value = static_cast<uint8_t>(pos + 1);
    return true;
  }
  if (what == "key") {
    const std::string_view dir = Word(rest);
    if (dir != "l" && dir != "L") {
      *why = "key messages are 'l' (held) or 'L' (released)";
      return false;
    }
    if (!KeyIndex(Word(rest), &m->value)) {
      *why = "keys are F1..F4 or the index 0..3";
      return false;
    }
    m->kind = dir == "l" ? PanelKind::KeyDown : PanelKind::KeyUp;
    return true;
  }
  *why = "expected key, state or switch";
  return false;
}

// A trailing "within MS" of an expectation.
bool Within(std::string_view* rest, uint32_t* ms, std::string* why) {
  *ms = kExpectDefaultMs;
  // The last "within" is taken, and it counts only as a word outside quotes: a quote after it
  // means it lies in a quoted value, and a preceding character other than a blank means it ends a
  // longer word. In both cases the words stay untouched and the default deadline holds. "key l 0
  // within 200" leaves "key l 0" and 200.
  const size_t at = rest->rfind("within");
  if (at == rest->npos || rest->find('"', at) != rest->npos) return true;
  if (at > 0 && (*rest)[at - 1] != ' ' && (*rest)[at - 1] != '\t') return true;
  std::string_view tail = rest->substr(at + 6);
  if (!Milliseconds(Trim(tail), ms)) {
    *why = "within takes milliseconds";
    return false;
  }
  *rest = Trim(rest->substr(0, at));
  return true;
}

// Fills only the members of `st` that belong to its kind. Each branch takes its words off `rest`,
// and what is left over at the end makes the line an error.
bool ParseLine(std::string_view body, ScenarioStep* st, std::string* why) {
  std::string_view rest = body;
  const std::string_view verb = Word(&rest);
  if (verb == "reset") {
    st->kind = StepKind::Reset;
  } else if (verb == "unplug") {
    st->kind = StepKind::Unplug;
  } else if (verb == "plug") {
    st->kind = StepKind::Plug;
  } else if (verb == "mode") {
    const std::string_view m = Word(&rest);
    st->kind = StepKind::Mode;
    if (m == "auto")
      st->mode = SimMode::Auto;
    else if (m == "run")
      st->mode = SimMode::Run;
    else if (m == "hold")
      st->mode = SimMode::Hold;
    else if (m == "quiet")
      st->mode = SimMode::Quiet;
    else {
      *why = "modes are auto, run, hold and quiet";
      return false;
    }
  } else if (verb == "set") {
    st->kind = StepKind::Set;
    if (!ResolveField(Word(&rest), &st->field, why)) return false;
    // The value is the whole remainder of the line, not one word, so it may contain blanks; `rest`
    // is then emptied by hand to pass the leftover check.
    if (!EncodeFieldValue(st->field, rest, st->value, why)) return false;
    rest = {};
  } else if (verb == "send") {
    const std::string_view w = Word(&rest);
    if (w == "raw") {
      st->kind = StepKind::SendRaw;
      while (!rest.empty()) {
        int64_t b;
        std::string_view hex = Word(&rest);
        // from_chars does not accept a 0x prefix in base 16, so it is taken off first. A bare "0x"
        // is kept and fails below, because parsing stops at the 'x'.
        if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X'))
          hex.remove_prefix(2);
        auto [p, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), b, 16);
        // The end pointer must reach the end of the word, or "5G" would pass as 5. The error code
        // is tested before `b`, which stays unset when the conversion fails.
        if (hex.empty() || ec != std::errc() || p != hex.data() + hex.size() || b < 0 || b > 255) {
          *why = "raw bytes are hexadecimal, 00..FF";
          return false;
        }
        st->raw.push_back(static_cast<uint8_t>(b));
      }
      if (st->raw.empty()) {
        *why = "send raw needs bytes";
        return false;
      }
    } else if (w.size() == 1 && w[0] >= 'U' && w[0] <= 'Z') {
      st->kind = StepKind::Send;
      st->frame = static_cast<uint8_t>(w[0]);
    } else {
      *why = "frame types are U, V, W, X, Y and Z";
      return false;
    }
  } else if (verb == "wait") {
    st->kind = StepKind::Wait;
    if (!Milliseconds(Word(&rest), &st->ms)) {
      *why = "wait takes milliseconds";
      return false;
    }
  } else if (verb == "panel") {
    st->kind = StepKind::Panel;
    if (!PanelWords(Word(&rest), &rest, &st->msg, why)) return false;
  } else if (verb == "wheel") {
    int64_t v;
    st->kind = StepKind::Wheel;
    if (!Number(Word(&rest), -1000, 1000, &v) || v == 0) {
      *why = "wheel takes detents, -1000..1000, not 0";
      return false;
    }
    st->detents = static_cast<int>(v);
  } else if (verb == "expect") {
    // The deadline comes off first, because a field value takes everything that remains.
    if (!Within(&rest, &st->ms, why)) return false;
    const std::string_view what = Word(&rest);
    if (what == "key" || what == "state") {
      st->kind = StepKind::ExpectMsg;
      if (!PanelWords(what, &rest, &st->msg, why)) return false;
    } else {
      st->kind = StepKind::ExpectField;
      if (!ResolveField(what, &st->field, why)) return false;
      if (!EncodeFieldValue(st->field, rest, st->value, why)) return false;
      rest = {};
    }
  } else {
    *why = "unknown step '" + std::string(verb) + "'";
    return false;
  }
  // Catches surplus words, as in "reset now" or "wait 5 6".
  if (!rest.empty()) {
    *why = "unexpected '" + std::string(rest) + "'";
    return false;
  }
  return true;
}

// [SECTION] Playing ------------------------------------------------------------

bool Frozen(const SimSession* s) { return s->mode == SimMode::Hold || s->mode == SimMode::Quiet; }

void Execute(const ScenarioStep& st, SimSession* s) {
  switch (st.kind) {
    case StepKind::Reset: ControllerInit(&s->ctl); break;
    case StepKind::Mode: s->mode = st.mode; break;
    case StepKind::Set:
      // Writes the encoded bytes straight into the record, past any checks of the model. The
      // field's width must not exceed the 16 bytes of `value`.
      std::memcpy(RecordBytes(&s->ctl.r, st.field.record) + st.field.offset, st.value,
                  st.field.width);
      break;
    case StepKind::Send: SessionSendFrame(s, st.frame); break;
    case StepKind::SendRaw: s->out.insert(s->out.end(), st.raw.begin(), st.raw.end()); break;
    case StepKind::Panel:
      // Unlike messages received from the terminal, which reach the model only in Auto, these
      // steps also act in Run.
      if (!Frozen(s)) ControllerPanel(&s->ctl, st.msg);
      break;
    case StepKind::Wheel:
      if (!Frozen(s)) ControllerWheel(&s->ctl, st.detents);
      break;
    case StepKind::Unplug:
      s->plugged = false;
      ++s->unplugs;
      break;
    case StepKind::Plug:
      // Expectations after a plug see only what comes on the new link.
      s->plugged = true;
      s->inbox.clear();
      // A message cut off by the unplug must not be completed by the first bytes of the new link.
      s->parser = PanelParser{};
      break;
    default: break;
  }
}

bool Blocks(StepKind k) {
  return k == StepKind::Wait || k == StepKind::ExpectMsg || k == StepKind::ExpectField;
}

// True once the expectation holds; messages before a matching one are used up.
bool Holds(const ScenarioStep& st, SimSession* s) {
  if (st.kind == StepKind::ExpectField) {
    // Compares encoded bytes, so the field must match exactly, with no tolerance.
    const uint8_t* b = RecordBytes(&s->ctl.r, st.field.record) + st.field.offset;
    return std::memcmp(b, st.value, st.field.width) == 0;
  }
  // The match is removed too, so two equal expectations in a row need two messages. Without a
  // match the inbox ends up empty, and later steps cannot find those messages.
  while (!s->inbox.empty()) {
    const PanelMsg m = s->inbox.front();
    s->inbox.pop_front();
    if (m.kind == st.msg.kind && m.value == st.msg.value) return true;
  }
  return false;
}

std::string Describe(const ScenarioStep& st, const SimSession* s) {
  std::string why = "not seen within " + std::to_string(st.ms) + " ms";
  if (st.kind == StepKind::ExpectField)
    why = "still " + FieldValueText(s->ctl.r, st.field) + " after " + std::to_string(st.ms) + " ms";
  return "line " + std::to_string(st.line) + ": " + st.text + ": " + why;
}

}  // namespace

bool ParseScenario(std::string_view text, Scenario* out, std::string* error) {
  out->steps.clear();
  int line = 0;
  while (!text.empty()) {
    ++line;
    const size_t nl = text.find('\n');
    const std::string_view raw = text.substr(0, nl);
    // Without the test for npos, nl + 1 would wrap to 0 and the last line would be read again
    // forever.
    text = nl == text.npos ? std::string_view{} : text.substr(nl + 1);
    const std::string_view body = Trim(StripComment(raw));
    if (body.empty()) continue;
    ScenarioStep st;
    st.line = line;
    st.text = std::string(body);
    std::string why;
    if (!ParseLine(body, &st, &why)) {
      *error = "line " + std::to_string(line) + ": " + std::string(Trim(raw)) + ": " + why;
      // `out` keeps the steps parsed before the bad line, so it must not be played after a false.
      return false;
    }
    out->steps.push_back(std::move(st));
  }
  return true;
}

RunState ScenarioAdvance(const Scenario& sc, ScenarioRun* run, SimSession* s, uint32_t ms) {
  // A failure is final for this run; playing again takes a fresh ScenarioRun.
  if (!run->failure.empty()) return RunState::Failed;
  for (;;) {
    while (run->pc < sc.steps.size() && !Blocks(sc.steps[run->pc].kind)) {
      Execute(sc.steps[run->pc], s);
      ++run->pc;
      run->elapsed = 0;
    }
    if (run->pc >= sc.steps.size()) {
      SessionStep(s, 0);  // whatever the last steps made due
      return RunState::Passed;
    }
    const ScenarioStep& st = sc.steps[run->pc];
    // Tested before the deadline, so an expectation that comes true exactly at its limit still
    // holds, and "within 0" gets one look.
    if (st.kind != StepKind::Wait && Holds(st, s)) {
      ++run->pc;
      run->elapsed = 0;
      continue;
    }
    if (st.kind != StepKind::Wait && run->elapsed >= st.ms) {
      run->failure = Describe(st, s);
      return RunState::Failed;
    }
    if (st.kind == StepKind::Wait && run->elapsed >= st.ms) {
      ++run->pc;
      run->elapsed = 0;
      continue;
    }
    // Above zero here, since a step whose time is up was dealt with above; a piece of 0 therefore
    // means the caller's time is spent. With 25 ms and a distant deadline an expectation takes
    // pieces of 10, 10 and 5. A wait with 20 ms left takes 20 of 40 ms, and the next step gets the
    // other 20.
    const uint32_t left = st.ms - run->elapsed;
    // An expectation looks again after every quantum; a wait runs through.
    const uint32_t piece = std::min({ms, left, st.kind == StepKind::Wait ? left : kSimQuantumMs});
    SessionStep(s, piece);
    // Tested after SessionStep, so that a call with 0 ms still sends the frames that are due.
    if (piece == 0) return RunState::Running;
    run->elapsed += piece;
    ms -= piece;
  }
}

uint32_t ScenarioNextDueMs(const Scenario& sc, const ScenarioRun& run, uint32_t cap) {
  // 0 makes the caller return at once, to finish the run or to play a step that takes no time.
  if (run.pc >= sc.steps.size()) return 0;
  const ScenarioStep& st = sc.steps[run.pc];
  if (!Blocks(st.kind)) return 0;
  const uint32_t left = st.ms > run.elapsed ? st.ms - run.elapsed : 0;
  // A field expectation changes only as the model runs, which the frame
  // cadence wakes the caller for anyway.
  return std::min(left, cap);
}
