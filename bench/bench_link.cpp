// What the receiver costs per byte, as the link thread runs it: a read of
// one 'U' frame (145 bytes, what a read gives at the full line rate) under
// LinkLock, then, with a recording, that read's line handed to the
// recording's writer. Side by side:
//
//   BM_Receiver/bare        the state machine alone, no counters
//   BM_Receiver/counted     with the counters (what the terminal runs)
//   BM_Receiver/recorded    with the counters and --record on
//
// The recording goes to a file in the temporary folder (a recording takes
// nothing but a regular file), removed after; what is measured is the link
// thread's share (formatting, the hand-over), the writer thread's writes
// are its own.
// At 115200 baud a byte comes every 87 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "app/record.h"
#include "link/com.h"

namespace {

std::vector<uint8_t> UFrame() {
  std::vector<uint8_t> f = {0xAA, 'U', 141};
  for (int i = 0; i < 141; ++i) f.push_back(static_cast<uint8_t>(i * 7 + 3));
  uint8_t sum = 0;
  for (uint8_t b : f) sum = static_cast<uint8_t>(sum + b);
  f.push_back(static_cast<uint8_t>(-sum));
  return f;
}

enum Mode { kBare, kCounted, kRecorded };

void BM_Receiver(benchmark::State& state, Mode mode) {
  const std::vector<uint8_t> frame = UFrame();
  ComInitState();
  std::string error;
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("r94bench-" + std::to_string(std::random_device()()) + ".rec"))
                               .string();
  if (mode == kRecorded && !RecordStart(file, "bench", &error)) {
    state.SkipWithError(("cannot record: " + error).c_str());
    return;
  }
  int64_t t = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> hold(LinkLock);
      if (mode == kBare) {
        for (uint8_t b : frame) ComUncounted(b);
      } else {
        ComBytes(frame.data(), frame.size());
      }
    }
    if (mode == kRecorded) RecordReceived(frame.data(), frame.size(), t += 12600);
    benchmark::ClobberMemory();
  }
  if (mode == kRecorded) {
    const bool kept_up = RecordingOn();
    RecordStop();
    std::remove(file.c_str());
    if (!kept_up) state.SkipWithError("the recording stopped: the writer fell behind");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
  // The time per byte, printed with its unit ("1.9ns").
  state.counters["per_byte"] =
      benchmark::Counter(static_cast<double>(state.iterations() * frame.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_Receiver, bare, kBare);
BENCHMARK_CAPTURE(BM_Receiver, counted, kCounted);
BENCHMARK_CAPTURE(BM_Receiver, recorded, kRecorded);

}  // namespace
