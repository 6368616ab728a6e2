// Scenarios: the lines the parser takes and how they encode, the lines it
// refuses with their numbers, and the runner against a session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/fields.h"
#include "sim/scenario.h"
#include "unit/sim_util.h"

namespace {

// One accepted line with where it must land: record number counted from 1, byte offset inside that
// record, field width in bytes, and the bytes in the order they are stored. For an indexed line
// the offset is that of the element, so F1[1] is 17 where F1 starts at 16.
struct SetCase {
  const char* line;
  uint8_t record, offset, width;
  std::vector<uint8_t> bytes;
};

// Numbers are stored high byte first, in two's complement. In a 3-byte field a decimal point means
// thousandths: 1.250 becomes 1250, or 00 04 E2, and 12.3 becomes 12300, or 00 30 0C. A number
// without a point is taken as the raw count, so 1250 gives the same bytes as 1.250. Text is padded
// with spaces to the field's width, and a # inside the quotes does not start a comment.
TEST(SimScenario, SetLinesEncodeByTheFieldsWidth) {
  const SetCase cases[] = {
      {"set DATA1.X0 1.250", 1, 6, 3, {0x00, 0x04, 0xE2}},
      {"set DATA1.X0 -0.001", 1, 6, 3, {0xFF, 0xFF, 0xFF}},
      {"set DATA1.X0 12.3", 1, 6, 3, {0x00, 0x30, 0x0C}},
      {"set DATA1.X0 1250", 1, 6, 3, {0x00, 0x04, 0xE2}},
      {"set DATA1.F1 0xFFFF", 1, 16, 2, {0xFF, 0xFF}},
      {"set DATA1.F1[1] -5", 1, 17, 1, {0xFB}},
      {"set DATA3.REZIM 26", 3, 36, 1, {26}},
      {"set DATA2.EEPROM[64] 4", 2, 64, 1, {4}},
      {"set DATA4.THRDL[9] 14", 4, 44, 1, {14}},
      {"set DATA5.NXD 3   # passes", 5, 35, 1, {3}},
      {"set DATA6.ZPUVR 1", 6, 4, 1, {1}},
      {"set DATA3.VAR -8388608", 3, 54, 3, {0x80, 0x00, 0x00}},
      {"set DATA3.LCD2 \"A # B\"",
       3,
       73,
       16,
       {'A', ' ', '#', ' ', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
  };
  for (const auto& c : cases) {
    Scenario sc;
    std::string error;
    ASSERT_TRUE(ParseScenario(c.line, &sc, &error)) << c.line << ": " << error;
    ASSERT_EQ(sc.steps.size(), 1u);
    const ScenarioStep& st = sc.steps[0];
    EXPECT_EQ(st.kind, StepKind::Set);
    EXPECT_EQ(st.field.record, c.record) << c.line;
    EXPECT_EQ(st.field.offset, c.offset) << c.line;
    // This has to stop the test on a mismatch, because the next line uses the parsed width to
    // decide how many bytes of the value to read.
    ASSERT_EQ(st.field.width, c.width) << c.line;
    EXPECT_EQ(std::vector<uint8_t>(st.value, st.value + st.field.width), c.bytes) << c.line;
  }
}

// The numbers of every step and field value: decimal or 0x hex, signed.
TEST(SimScenario, NumbersAreDecimalOrHexWithASign) {
  // The sign goes before the 0x prefix, so -0x10 is -16 while 0x-1 is refused. The limit upwards
  // is 2^40: 1099511627776 still passes and one more does not.
  const struct {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"12", true, 12},
      {"-5", true, -5},
      {"+7", true, 7},
      {"0x1F", true, 31},
      {"-0x10", true, -16},
      {"0X0a", true, 10},
      {"1099511627776", true, int64_t{1} << 40},
      {"", false, 0},
      {"-", false, 0},
      {"0x", false, 0},
      {"1.5", false, 0},
      {"12a", false, 0},
      {" 1", false, 0},
      {"0x-1", false, 0},
      {"--1", false, 0},
      {"1099511627777", false, 0},
  };
  for (const auto& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(ParseNumber(c.text, &v), c.ok) << "'" << c.text << "'";
    // On refusal just the return value is checked; what the output then holds is not part of the
    // contract tested here.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// The widths in the field table, added up per record, must equal the record length in LEN. A
// member added to a record without a table entry leaves its total short. Records count from 1, so
// slot 0 of the array stays unused and LEN is read at r - 1.
TEST(SimScenario, EveryFieldOfTheRecordsHasAName) {
  size_t bytes[7] = {};
  for (size_t i = 0; i < kSimFieldCount; ++i) bytes[kSimFields[i].record] += kSimFields[i].width;
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(bytes[r], LEN[r - 1]) << "DATA" << r;
}

TEST(SimScenario, OtherStepsParse) {
  const char* text =
      "# a comment\n"
      "\n"
      "reset\n"
      "mode quiet\n"
      "send U\n"
      "send raw AA 5A 00 FC\n"
      "wait 250\n"
      "panel switch 3\n"
      "panel key l F2\n"
      "panel state 0x84\n"
      "wheel -3\n"
      "expect key L F4 within 100\n"
      "expect state 0x01\n"
      "expect DATA3.REZIM 26 within 2000\n"
      "expect DATA3.LCD1 \"within   x\"\n";
  Scenario sc;
  std::string error;
  ASSERT_TRUE(ParseScenario(text, &sc, &error)) << error;
  ASSERT_EQ(sc.steps.size(), 13u);
  EXPECT_EQ(sc.steps[0].line, 3);
  EXPECT_EQ(sc.steps[1].mode, SimMode::Quiet);
  EXPECT_EQ(sc.steps[2].frame, 'U');
  EXPECT_EQ(sc.steps[3].raw, (std::vector<uint8_t>{0xAA, 0x5A, 0x00, 0xFC}));
  EXPECT_EQ(sc.steps[4].ms, 250u);
  EXPECT_EQ(sc.steps[5].msg.value, 4);  // position 3 + 1
  EXPECT_EQ(sc.steps[6].msg.kind, PanelKind::KeyDown);
  EXPECT_EQ(sc.steps[6].msg.value, kKeyF2);
  // A state byte is kept as written, unlike the switch form above, which takes a position and
  // stores it plus 1.
  EXPECT_EQ(sc.steps[7].msg.value, 0x84);
  EXPECT_EQ(sc.steps[8].detents, -3);
  EXPECT_EQ(sc.steps[9].msg.kind, PanelKind::KeyUp);
  EXPECT_EQ(sc.steps[9].msg.value, kKeyF4);
  EXPECT_EQ(sc.steps[9].ms, 100u);
  EXPECT_EQ(sc.steps[10].ms, 5000u);  // the documented default wait
  EXPECT_EQ(sc.steps[11].ms, 2000u);
  EXPECT_EQ(sc.steps[12].kind, StepKind::ExpectField);
  EXPECT_EQ(sc.steps[12].ms, 5000u);  // "within" inside the text is text
}

// A line the parser must refuse, with a fragment of the reason, so the rest of the message can be
// reworded freely.
struct BadCase {
  const char* line;
  const char* why;  // part of the message
};

// Several rows sit just past a limit: 256 for one byte, index 75 in an array of 75, and 8388.608,
// which scales to 8388608 where three signed bytes end at 8388607.
TEST(SimScenario, BadLineReportsItsNumberAndText) {
  const BadCase cases[] = {
      {"jump 3", "unknown step"},
      {"set DATA3.NOPE 1", "no field"},
      {"set DATA3.REZIM 256", "out of range"},
      {"set DATA3.REZIM 1.5", "3-byte field"},
      {"set DATA1.X0 1.2345", "three decimals"},
      {"set DATA1.X0 8388.608", "out of range"},
      {"set DATA2.EEPROM 4", "array"},
      {"set DATA2.EEPROM[75] 4", "75 bytes"},
      {"set DATA3.LCD1 HELLO", "quoted"},
      {"set DATA3.LCD1 \"SEVENTEEN CHARS!!\"", "longer"},
      {"set DATA3.REZIM", "bad number"},
      {"set DATA3.REZIM 1 2", "bad number"},
      {"send Q", "frame types"},
      {"send raw AA 1FF", "hexadecimal"},
      {"wait soon", "milliseconds"},
      {"wait 100 200", "unexpected"},
      {"mode fast", "modes are"},
      {"panel state 0x08", "state byte"},
      // Bit 3 is no part of a state byte, whatever the position says.
      {"panel state 0x09", "bit 3 clear"},
      {"panel state 0x8F", "bit 3 clear"},
      {"expect state 0x0C", "bit 3 clear"},
      {"panel state 0x00", "state byte"},
      {"panel switch 7", "positions"},
      {"panel key x F1", "'l'"},
      {"expect key l F5", "keys are"},
      {"expect state 0x01 within ever", "milliseconds"},
      {"wheel 0", "detents"},
  };
  for (const auto& c : cases) {
    // The bad line stands third, after a good step and a comment and before another good step, so
    // the number in the error has to come from counting lines, not steps.
    const std::string text = std::string("reset\n# fine so far\n") + c.line + "\nreset\n";
    Scenario sc;
    std::string error;
    EXPECT_FALSE(ParseScenario(text, &sc, &error)) << c.line;
    // Searching backwards from position 0 can match only at the start, so this demands that the
    // error begins with the line number and the offending text.
    EXPECT_EQ(error.rfind(std::string("line 3: ") + c.line + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.line << " -> " << error;
  }
}

// A failed parse is recorded without ending the test, since the ASSERT macros cannot be used in a
// function that returns a value.
Scenario Parsed(const char* text) {
  Scenario sc;
  std::string error;
  EXPECT_TRUE(ParseScenario(text, &sc, &error)) << error;
  return sc;
}

void Receive(SimSession* s, std::vector<uint8_t> bytes) {
  SessionReceive(s, bytes.data(), bytes.size());
}

// The session starts in Hold and the scenario's first step switches it to auto, so the model can
// react to the keys. One run carries its position across the calls, and each call continues at the
// expectation still waiting.
TEST(SimScenario, ExpectationsWaitForTheTerminal) {
  const Scenario sc = Parsed(
      "mode auto\n"
      "expect state 0x04 within 1000\n"
      "expect key l F2 within 1000\n"
      "expect DATA3.ERROD 115 within 100\n");
  SimSession s;
  SessionInit(&s, SimMode::Hold);
  ScenarioRun run;
  EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 500), RunState::Running);
  Receive(&s, {'l', 0x00, 0x0F, 0x04});  // a key first: passed over
  EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 10), RunState::Running);
  // Steps count from 0: the mode and the state expectation are done, and the run now waits at the
  // F2 key.
  EXPECT_EQ(run.pc, 2u);
  Receive(&s, {'l', 0x03});  // GO: the model answers with the wheel question
  // Both remaining expectations are met in this one call: the key matches, the model sets ERROD,
  // and the field check follows.
  EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 10), RunState::Passed);
  EXPECT_EQ(s.ctl.r.d3.ERROD, 115);
}

// The edges of a state byte that pass: position 6 (7) and a key held (bit 7).
TEST(SimScenario, StateBytesOfEveryPositionParse) {
  for (const char* line : {"panel state 0x01", "panel state 0x07", "panel state 0x87",
                           "expect state 0xF7", "expect state 0x81"}) {
    Scenario sc;
    std::string error;
    EXPECT_TRUE(ParseScenario(line, &sc, &error)) << line << ": " << error;
  }
}

// An expectation without "within" waits 5000 ms: met late within them it
// holds, unmet it fails just after them, naming them.
TEST(SimScenario, DefaultWaitIsFiveSeconds) {
  const Scenario sc = Parsed("expect key l F1\n");
  {
    SimSession s;
    SessionInit(&s, SimMode::Hold);
    ScenarioRun run;
    // A call with 0 ms takes the run to the expectation without using up any of its wait.
    ASSERT_EQ(ScenarioAdvance(sc, &run, &s, 0), RunState::Running);
    // 499 calls of 10 ms bring the wait to 4990 ms, still inside the limit. The key is then picked
    // up by a call that adds no time.
    for (int t = 0; t < 4990; t += 10)
      ASSERT_EQ(ScenarioAdvance(sc, &run, &s, 10), RunState::Running) << t;
    Receive(&s, {'l', 0x00});
    EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 0), RunState::Passed);
  }
  {
    SimSession s;
    SessionInit(&s, SimMode::Hold);
    ScenarioRun run;
    RunState st = ScenarioAdvance(sc, &run, &s, 0);
    uint32_t t = 0;
    // Here t is the time advanced so far, including the call that fails, so 5000 means the failure
    // comes on the call that completes the wait. The bound of 20000 just keeps a run that never
    // fails from looping forever.
    for (; t < 20000 && st == RunState::Running; t += 10) st = ScenarioAdvance(sc, &run, &s, 10);
    EXPECT_EQ(st, RunState::Failed);
    EXPECT_EQ(t, 5000u);
    EXPECT_EQ(run.failure, "line 1: expect key l F1: not seen within 5000 ms");
  }
}

TEST(SimScenario, UnmetExpectationFailsWithItsLine) {
  const Scenario sc = Parsed(
      "wait 100\n"
      "\n"
      "expect key l F1 within 300\n");
  SimSession s;
  SessionInit(&s, SimMode::Hold);
  ScenarioRun run;
  // A release of F1 does not satisfy an expectation of its press.
  Receive(&s, {'L', 0x00});
  RunState st = RunState::Running;
  uint32_t t = 0;
  for (; t < 2000 && st == RunState::Running; t += 10) st = ScenarioAdvance(sc, &run, &s, 10);
  EXPECT_EQ(st, RunState::Failed);
  // The 300 ms start when the expectation is reached, not when the scenario begins: 100 of waiting
  // plus 300 gives 400.
  EXPECT_EQ(t, 400u);
  EXPECT_EQ(run.failure, "line 3: expect key l F1 within 300: not seen within 300 ms");

  // A new run on the same session. For a field the failure names the value it still holds, and the
  // time given is the limit of 50 ms even though the single call advanced 1000.
  const Scenario field = Parsed("expect DATA3.REZIM 26 within 50\n");
  ScenarioRun run2;
  EXPECT_EQ(ScenarioAdvance(field, &run2, &s, 1000), RunState::Failed);
  EXPECT_EQ(run2.failure, "line 1: expect DATA3.REZIM 26 within 50: still 12 after 50 ms");
}

TEST(SimScenario, StepsActOnTheSession) {
  const Scenario sc = Parsed(
      "mode quiet\n"
      "set DATA3.REZIM 26\n"
      "send U\n"
      "send raw 01 02\n"
      "wait 1000\n"
      "mode run\n"
      "panel key l F2\n"
      "panel key l F1\n"
      "panel switch 3\n"
      "wheel 2\n");
  SimSession s;
  SessionInit(&s, SimMode::Hold);
  ScenarioRun run;
  // With 0 ms the first four steps run at once and the run stops at the wait, so the output holds
  // just what those steps sent.
  ASSERT_EQ(ScenarioAdvance(sc, &run, &s, 0), RunState::Running);
  std::vector<Frame> frames = SplitFrames(s.out);
  ASSERT_EQ(frames.size(), 1u);  // quiet: only the frame asked for
  EXPECT_EQ(frames[0].type, 'U');
  // REZIM lies at offset 36 of DATA3, whose bytes start at 52 in the data of a U frame.
  EXPECT_EQ(frames[0].data[52 + 36], 26);
  // 141 data bytes, 4 of framing and the 2 raw bytes, which go out as they are, with no frame
  // around them.
  EXPECT_EQ(s.out.size(), 141u + 4 + 2);
  EXPECT_EQ(s.out.back(), 0x02);
  s.out.clear();
  // One call of 2000 ms finishes the wait of 1000 and then runs the steps behind it to the end.
  ASSERT_EQ(ScenarioAdvance(sc, &run, &s, 2000), RunState::Passed);
  // The panel lines drove the model: prompts answered, parameter view, wheel.
  EXPECT_EQ(s.ctl.r.d3.REZIM, 26);
  EXPECT_EQ(s.ctl.r.d3.PARAMETR, 3);
}

// In auto mode an F2 press is followed by ERROD 115, as tested above; in Hold it must still be 100
// after 3000 ms. The limit of 0 means the field has to match at once, so it is not taken as a
// missing limit with the default wait.
TEST(SimScenario, HoldKeepsTheModelStill) {
  const Scenario sc = Parsed(
      "panel key l F2\n"
      "wait 3000\n"
      "expect DATA3.ERROD 100 within 0\n");
  SimSession s;
  SessionInit(&s, SimMode::Hold);
  ScenarioRun run;
  EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 5000), RunState::Passed);
}

}  // namespace
