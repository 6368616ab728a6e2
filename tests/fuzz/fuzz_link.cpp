// Fuzzes the frame receiver, the tick steps and the record intake with an
// arbitrary stream of line bytes and timer ticks.
//
// Input: 0xFF n (n < 0xFF) is a pause of n + 1 ticks, 0xFF 0xFF is the line
// byte 0xFF, a lone 0xFF at the end is the line byte 0xFF, and every other
// byte is itself on the line.
//
// Checked after every event: an accepted frame is what was really on the
// line since the receiver last left its idle state (start byte, a type 'U'
// to 'Z', its announced length, a byte sum of 0) and dbuf2 holds it; the
// intake copies dbuf2 into the records its type names; the link-lost flag
// follows the watchdog; every byte that leaves the receiver idle and every
// tick that abandons a frame adds exactly one to the counters (a frame by
// its type, a rejection by its cause, or a stray byte), any other event
// adds nothing. At the end a good frame, sent after the longest pause a
// frame may need to be abandoned, must be accepted whatever came before.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "link/com.h"
#include "link/com_internal.h"
#include "link/records.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_link: check failed: %s\n", what);
  std::abort();
}
#define CHECK(c) ((c) ? (void)0 : Fail(#c))

std::vector<uint8_t> rec;  // the bytes of the frame being received

// The record each type fills first (null: none) and whether the status
// record follows it.
struct Fill {
  void* first;
  size_t n;
  bool status;
};

Fill FillOf(uint8_t type) {
  switch (type) {
    case 'U': return {&DATA1, LEN[0], true};
    case 'V': return {&DATA2, LEN[1], true};
    case 'W': return {&DATA4, LEN[3], true};
    case 'X': return {&DATA5, LEN[4], true};
    case 'Y': return {&DATA6, LEN[5], false};
    default: return {nullptr, 0, false};
  }
}

void CheckAccepted() {
  CHECK(rec.size() >= 4);
  CHECK(rec[0] == 0xAA);
  CHECK(rec[1] >= 'U' && rec[1] <= 'Z');
  CHECK(rec.size() == size_t{rec[2]} + 4);
  uint8_t sum = 0;
  for (uint8_t b : rec) sum = static_cast<uint8_t>(sum + b);
  CHECK(sum == 0);
  CHECK(dbuf2[0] == rec[1]);
  CHECK(dbuf2[1] == rec[2]);
  CHECK(std::memcmp(dbuf2 + 2, rec.data() + 3, rec[2]) == 0);
  CHECK(wdog == 90);
  CHECK(ComErr == 0);
}

// Every byte that leaves the receiver idle ended one thing, counted once:
// a frame, a rejected attempt or a stray byte.
uint64_t Outcomes() {
  const LinkStats s = TakeLinkStats();
  return s.Frames() + s.Rejected() + s.stray;
}

// One line byte, as the link thread runs it.
bool Byte(uint8_t b) {
  std::lock_guard<std::mutex> hold(LinkLock);
  if (comsts == 0) rec.clear();
  rec.push_back(b);
  const uint32_t before = FramesAccepted.load();
  const uint64_t outcomes = Outcomes();
  const LinkStats was = TakeLinkStats();
  ComBytes(&b, 1);
  CHECK(comsts >= 0 && comsts <= 3);
  CHECK(comsts != 3 || ptr <= len);
  CHECK(Outcomes() - outcomes == (comsts == 0 ? 1u : 0u));
  const bool accepted = FramesAccepted.load() != before;
  CHECK(FramesAccepted.load() - before <= 1);
  if (accepted) {
    CHECK(comsts == 0);
    CheckAccepted();
    CHECK(TakeLinkStats().accepted[rec[1] - 'U'] == was.accepted[rec[1] - 'U'] + 1);
  }
  return accepted;
}

void Tick() {
  std::lock_guard<std::mutex> hold(LinkLock);
  const bool busy = comsts != 0;
  const uint64_t outcomes = Outcomes();
  Timer();
  CHECK(comtmr <= 2);
  CHECK(Outcomes() - outcomes == (busy && comsts == 0 ? 1u : 0u));
}

// One pass of the main loop's intake, and what it must have done.
void Intake() {
  RecvSts(LEN);
  std::lock_guard<std::mutex> hold(LinkLock);
  CHECK(ComErr == (wdog == 0 ? 1 : 0));
  const Fill f = FillOf(dbuf2[0]);
  if (!f.first) return;
  CHECK(std::memcmp(f.first, dbuf2 + 2, f.n) == 0);
  if (f.status) CHECK(std::memcmp(&DATA3, dbuf2 + 2 + f.n, LEN[2]) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ComInitState();
  ClearRecords();
  rec.clear();
  Intake();

  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b == 0xFF && i + 1 < size) {
      const uint8_t n = data[++i];
      if (n != 0xFF) {
        for (int t = 0; t <= n; ++t) Tick();
        Intake();
        continue;
      }
    }
    // The intake's result changes only with dbuf2 and wdog, that is with an
    // accepted frame or a tick: running it after those covers every pass.
    if (Byte(b)) Intake();
  }

  // Whatever state the garbage left (a long length still pending, a start
  // byte waiting for its type), three ticks of silence bring the receiver
  // back to idle; then a good frame must get through.
  for (int t = 0; t < 3; ++t) Tick();
  const uint8_t type = static_cast<uint8_t>('U' + size % 6);
  const size_t n = type == 'Z' ? 0 : type == 'Y' ? LEN[5] : 164;
  std::vector<uint8_t> frame = {0xAA, type, static_cast<uint8_t>(n)};
  for (size_t k = 0; k < n; ++k) frame.push_back(static_cast<uint8_t>(size + 31 * k));
  uint8_t sum = 0;
  for (uint8_t b : frame) sum = static_cast<uint8_t>(sum + b);
  frame.push_back(static_cast<uint8_t>(-sum));
  bool accepted = false;
  for (size_t k = 0; k < frame.size(); ++k) {
    const bool last = Byte(frame[k]);
    CHECK(last == (k + 1 == frame.size()));
    accepted = last;
  }
  CHECK(accepted);
  Intake();
  return 0;
}
