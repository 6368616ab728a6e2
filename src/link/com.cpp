#include "link/com.h"

#include <cstring>

#include "link/com_internal.h"
#include "link/panel_state.h"
#include "link/records.h"

std::mutex LinkLock;

int16_t comsts;
uint8_t msg;
uint8_t len;
uint8_t ptr;
uint8_t chksum;
uint8_t dbuf1[256];
uint8_t dbuf2[258];
uint8_t comtmr = 2;

int16_t tmr;
uint8_t wdog;
uint8_t btmr;
std::atomic<uint8_t> bflag;
std::atomic<uint8_t> ComErr;
std::atomic<uint32_t> FramesAccepted;
uint8_t LastTaken[kFrameTypes][258];
IntakePoint LastIntake;

ComSendFn ComSend;

namespace {

constexpr uint8_t kStart = 0xAA;
constexpr uint8_t kWatchdogTicks = 90;
constexpr int16_t kFullStateTicks = 55;
constexpr uint8_t kFrameTimeoutTicks = 2;
constexpr uint8_t kBlinkTicks = 9;

// False from the moment a frame is accepted until RecvSts took it.
bool dbuf2Taken = true;

// What the controller was last told; -1 / 0xFF so everything goes out once.
uint8_t sentPrep = 0xFF;
int16_t sentFn[4] = {-1, -1, -1, -1};

void Send2(uint8_t a, uint8_t b) {
  const uint8_t m[2] = {a, b};
  if (ComSend) ComSend(m, 2);
}

// The receiver; with kCount its counters follow every decision (Com), without
// it it is the bare state machine (ComUncounted, to measure what they cost).
template <bool kCount>
inline void Receive(uint8_t byte) {
  comtmr = kFrameTimeoutTicks;
  switch (comsts) {
    case 0:
      if (byte == kStart) {
        comsts = 1;
        chksum = kStart;
      } else if (kCount) {
        Bump(LinkCount.stray);
      }
      break;
    case 1:
      if (byte >= 0x55 && byte <= 0x5A) {
        msg = byte;
        chksum = static_cast<uint8_t>(chksum + byte);
        comsts = 2;
      } else {
        comsts = 0;  // dropped, not taken as a new start byte
        if (kCount)
          Bump(LinkCount.rejected[static_cast<int>(byte == kStart ? Reject::Start : Reject::Type)]);
      }
      break;
    case 2:
      len = byte;
      ptr = 0;
      chksum = static_cast<uint8_t>(chksum + byte);
      comsts = 3;
      break;
    default:
      if (ptr < len) {
        dbuf1[ptr++] = byte;
        chksum = static_cast<uint8_t>(chksum + byte);
        break;
      }
      chksum = static_cast<uint8_t>(chksum + byte);
      if (chksum == 0) {
        wdog = kWatchdogTicks;
        dbuf2[0] = msg;
        dbuf2[1] = len;
        std::memcpy(dbuf2 + 2, dbuf1, sizeof dbuf1);
        ComErr = 0;
        if (kCount) {
          Bump(LinkCount.accepted[msg - 0x55]);
          if (!dbuf2Taken) Bump(LinkCount.replaced);
          dbuf2Taken = false;
        }
        FramesAccepted.fetch_add(1, std::memory_order_release);
      } else if (kCount) {
        Bump(LinkCount.rejected[static_cast<int>(Reject::Checksum)]);
      }
      comsts = 0;
      break;
  }
}

}  // namespace

void Com(uint8_t byte) { Receive<true>(byte); }
void ComUncounted(uint8_t byte) { Receive<false>(byte); }

void ComBytes(const uint8_t* bytes, size_t n) {
  Bump(LinkCount.bytes_in, n);
  for (size_t i = 0; i < n; ++i) Receive<true>(bytes[i]);
}

void Timer() {
  Bump(LinkCount.ticks);
  if (tmr != 0) --tmr;
  if (btmr != 0) {
    --btmr;
  } else {
    btmr = kBlinkTicks;
    bflag = static_cast<uint8_t>(~bflag.load());
  }
  if (wdog != 0) --wdog;
  if (comtmr != 0) {
    --comtmr;
  } else {
    if (comsts != 0) Bump(LinkCount.rejected[static_cast<int>(Reject::Timeout)]);
    comsts = 0;
    comtmr = kFrameTimeoutTicks;
  }
}

void TimerRun(uint64_t n) {
  // Once no frame is begun and the timers have run out, a tick only turns
  // the blink (every kBlinkTicks + 1 ticks, so 20 a round of the flag) and
  // the frame timer (every kFrameTimeoutTicks + 1): 60 ticks bring it all
  // back, and whole rounds of them are only counted.
  constexpr uint64_t kRound = 60;
  static_assert(kRound % (2 * (kBlinkTicks + 1)) == 0 && kRound % (kFrameTimeoutTicks + 1) == 0);
  while (n > 0 && (comsts != 0 || tmr != 0 || wdog != 0)) {
    Timer();
    --n;
  }
  Bump(LinkCount.ticks, n / kRound * kRound);
  for (n %= kRound; n > 0; --n) Timer();
}

void RecvSts(const uint8_t* L) {
  std::lock_guard<std::mutex> hold(LinkLock);
  const uint8_t* data = dbuf2 + 2;
  // Copy lengths come from L alone, never from the frame's announced length.
  // L is the record length table (LEN): every copy fits its record and
  // the 256 data bytes of dbuf2.
  auto copy2 = [&](void* first, uint8_t n1) {
    std::memcpy(first, data, n1);
    std::memcpy(&DATA3, data + n1, L[2]);
  };
  switch (dbuf2[0]) {
    case 'U': copy2(&DATA1, L[0]); break;
    case 'V': copy2(&DATA2, L[1]); break;
    case 'W': copy2(&DATA4, L[3]); break;
    case 'X': copy2(&DATA5, L[4]); break;
    case 'Y': std::memcpy(&DATA6, data, L[5]); break;
    default: break;
  }
  if (!dbuf2Taken) {
    dbuf2Taken = true;
    const int type = dbuf2[0] - 0x55;
    if (type >= 0 && type < kFrameTypes) std::memcpy(LastTaken[type], dbuf2, sizeof dbuf2);
  }
  if (wdog == 0) ComErr = 1;
  LastIntake.frames = 0;
  for (const auto& a : LinkCount.accepted) LastIntake.frames += a.load(std::memory_order_relaxed);
  LastIntake.ticks = LinkCount.ticks.load(std::memory_order_relaxed);
}

void SendSts() {
  // One reading of the keys serves the whole call: the key recorded as
  // reported is the key acted on.
  const int16_t fn[4] = {Fn1, Fn2, Fn3, Fn4};
  bool full;
  {
    std::lock_guard<std::mutex> hold(LinkLock);
    full = Prep != sentPrep || tmr == 0;
    if (full) tmr = kFullStateTicks;
  }
  if (full) {
    sentPrep = Prep;
    const uint8_t st =
        static_cast<uint8_t>(((Prep + 1) & 0x07) | (fn[2] ? 0x10 : 0) | (fn[1] ? 0x20 : 0) |
                             (fn[3] ? 0x40 : 0) | (fn[0] ? 0x80 : 0));
    Send2(0x0F, st);
    return;
  }
  static const uint8_t kIndex[4] = {0x00, 0x03, 0x02, 0x01};  // F1, F2, F3, F4
  for (int k = 0; k < 4; ++k) {
    if (fn[k] == sentFn[k]) continue;
    sentFn[k] = fn[k];
    if (k == 3 && fn[2]) {
      // F3+F4 is the local overlay toggle; the controller never sees this F4.
      if (fn[3]) LCDOn = LCDOn ? 0 : 1;
      return;
    }
    Send2(fn[k] ? 'l' : 'L', kIndex[k]);
    return;
  }
}

bool SendPending() {
  if (Prep != sentPrep) return true;
  const int16_t fn[4] = {Fn1, Fn2, Fn3, Fn4};
  for (int k = 0; k < 4; ++k)
    if (fn[k] != sentFn[k]) return true;
  return false;
}

void ComConnected() {
  comsts = 0;
  comtmr = kFrameTimeoutTicks;
  tmr = 0;
}

void ComInitState() {
  std::lock_guard<std::mutex> hold(LinkLock);
  comsts = 0;
  msg = len = ptr = chksum = 0;
  std::memset(dbuf1, 0, sizeof dbuf1);
  std::memset(dbuf2, 0, sizeof dbuf2);
  comtmr = kFrameTimeoutTicks;
  tmr = 0;
  wdog = 0;
  btmr = 0;
  bflag = 0;
  ComErr = 0;
  dbuf2Taken = true;
  std::memset(LastTaken, 0, sizeof LastTaken);
  LastIntake = {};
  ClearLinkStats();
  sentPrep = 0xFF;
  for (auto& f : sentFn) f = -1;
}
