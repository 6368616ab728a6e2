/*
 * Moves file writes off the calling threads: Append copies bytes into State::pending, and the
 * writer thread in Run swaps that buffer out under the lock and writes it with the lock released.
 * The flag on gates new data and falls on a failed write, an overflow or Close. The failed
 * callback runs on the writer thread, so it must not call Close, which joins that same thread.
 */
#include "platform/background_file.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/stream_file.h"

namespace {
constexpr auto kFlushEvery = std::chrono::milliseconds(250);
constexpr size_t kWriteAtBytes = 64 * 1024;
}  // namespace

struct BackgroundFile::State {
  std::atomic<bool> on{false};
  std::mutex lock;  // pending, closing, stalled
  std::condition_variable wake;
  std::string pending;
  bool closing = false;
  bool stalled = false;
  size_t max_pending = 0;
  void (*failed)(const std::string&) = nullptr;
  int fd = -1;
  std::thread writer;

  void Run() {
    std::string out;
    bool broken = false;
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      // The condition is tested before sleeping, so a notify sent while the writer was busy is not
      // lost. On a timeout the loop goes on with whatever is pending.
      wake.wait_for(hold, kFlushEvery,
                    [this] { return closing || stalled || pending.size() >= kWriteAtBytes; });
      out.swap(pending);
      // Taken under the same lock as the swap, so when last is true, out already holds the final
      // bytes.
      const bool last = closing, overflow = stalled;
      stalled = false;
      hold.unlock();
      std::string why;
      if (!broken && !out.empty() && !StreamWrite(fd, out.data(), out.size(), &why)) {
        broken = true;
        on = false;
        if (failed) failed(why);
      }
      out.clear();
      // broken keeps failed to one call, even when a write error and an overflow meet in one pass.
      if (!broken && overflow) {
        broken = true;
        if (failed) failed("the disk does not keep up");
      }
      hold.lock();
      if (last) return;
    }
  }
};

bool BackgroundFile::Open(const std::string& path, size_t max_pending,
                          void (*failed)(const std::string& why), std::string* error) {
  Close();
  const int fd = StreamOpen(path.c_str(), false, error);
  if (fd < 0) return false;
  s_ = new State;
  s_->fd = fd;
  s_->max_pending = max_pending;
  s_->failed = failed;
  s_->on = true;
  s_->writer = std::thread([this] { s_->Run(); });
  return true;
}

bool BackgroundFile::On() const { return s_ && s_->on.load(std::memory_order_acquire); }

bool BackgroundFile::Append(const char* data, size_t n) {
  if (!On()) return false;
  std::lock_guard<std::mutex> hold(s_->lock);
  // Close or an overflow may have cleared the flag while this thread waited for the lock.
  if (!s_->on.load(std::memory_order_relaxed)) return false;
  // The block is refused whole, never cut; what was already pending is still written.
  if (s_->pending.size() + n > s_->max_pending) {
    s_->on = false;
    s_->stalled = true;
    s_->wake.notify_one();
    return false;
  }
  s_->pending.append(data, n);
  if (s_->pending.size() >= kWriteAtBytes) s_->wake.notify_one();
  return true;
}

void BackgroundFile::Close() {
  if (!s_) return;
  {
    std::lock_guard<std::mutex> hold(s_->lock);
    s_->on = false;
    s_->closing = true;
  }
  s_->wake.notify_one();
  // The writer uses fd and State until it returns, so the join precedes both the close and the
  // delete.
  s_->writer.join();
  StreamClose(s_->fd, true);
  delete s_;
  s_ = nullptr;
}
