// Deadlines and the one way the end-to-end tests wait for a condition that
// no descriptor announces: try it until it holds or the deadline passes.
// The harness and the X server's helpers both wait this way.
#pragma once
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace e2e {

// A message, a line, a file, an exit: on a loaded machine with the
// sanitizers each single wait may take seconds, so each has this.
constexpr int kWaitS = 30;
// A sanitized program's start up to its device or window, on a loaded
// machine; the scenarios' first expectations allow the same.
constexpr int kStartS = 60;

class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds d) : end_(std::chrono::steady_clock::now() + d) {}
  // Milliseconds left for poll(): 0 once passed.
  int RemainingMs() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  bool Passed() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

inline Deadline Seconds(int s) { return Deadline(std::chrono::seconds(s)); }

// Tries `ready` until it holds or the deadline passes. The pause between
// tries only spaces them out; the outcome is the condition.
inline bool WaitFor(const Deadline& d, const std::function<bool()>& ready) {
  for (;;) {
    if (ready()) return true;
    if (d.Passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, d.RemainingMs() + 1)));
  }
}
inline bool WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& ready) {
  return WaitFor(Deadline(timeout), ready);
}

}  // namespace e2e
