// Shared fixture of the link tests: every test starts from the program's
// start state (link, records, panel) and captures the outgoing messages.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/com.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "wire.h"

using Bytes = std::vector<uint8_t>;

// A receiver event: a byte in 0..255, or kTick for one timer tick.
constexpr int kTick = -1;
using Events = std::vector<int>;

// A whole frame with its checksum: start, type, length, data, checksum.
using wire::Frame;

// n data bytes that differ from each other and from a frame's fixed bytes.
inline Bytes Pattern(size_t n, uint8_t seed) {
  Bytes d(n);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(seed + 7 * i);
  return d;
}

inline Events AsEvents(const Bytes& b) { return Events(b.begin(), b.end()); }

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComInitState();
    ClearRecords();
    Fn1 = Fn2 = Fn3 = Fn4 = 0;
    Prep = 0;
    LCDOn = 0;
    sent().clear();
    ComSend = Capture;
  }
  void TearDown() override { ComSend = nullptr; }

  // Runs the events as the link thread would: each under LinkLock.
  static void Run(const Events& ev) {
    for (int e : ev) {
      std::lock_guard<std::mutex> hold(LinkLock);
      if (e == kTick)
        Timer();
      else
        Com(static_cast<uint8_t>(e));
    }
  }
  static void Feed(const Bytes& b) { Run(AsEvents(b)); }
  static void Ticks(int n) { Run(Events(n, kTick)); }

  // One pass of the transmitter; returns what it sent.
  static Bytes Pass() {
    sent().clear();
    SendSts();
    return sent();
  }

  static std::vector<uint8_t>& sent() {
    static std::vector<uint8_t> s;
    return s;
  }
  static void Capture(const uint8_t* b, size_t n) {
    EXPECT_EQ(n, 2u) << "every panel message is two bytes";
    sent().insert(sent().end(), b, b + n);
  }
};
