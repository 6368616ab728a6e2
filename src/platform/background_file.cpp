#include "platform/background_file.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

#include "platform/stream_file.h"

namespace {
constexpr auto kFlushEvery = std::chrono::milliseconds(250);
constexpr size_t kWriteAtBytes = 64 * 1024;
}  // namespace

struct BackgroundFile::State {
  std::atomic<bool> on{false};
  std::mutex lock;               // everything below but fd and setup
  std::condition_variable wake;  // the writer's
  std::condition_variable idle;  // Drain's and Close's
  std::string pending;
  // Being written, outside the lock: kept here rather than on the writer's
  // stack, so that a child made by fork still sees it as the parent's.
  std::string out;
  bool closing = false;
  bool stalled = false;   // Stop: the buffer overflowed
  bool dropping = false;  // Drop: appends are counted, not taken
  bool flush = false;     // Drain asks for the buffer now
  bool busy = false;      // the writer holds data outside the buffer
  bool finished = false;  // the writer is done, the file closed
  uint64_t dropped = 0;
  Setup setup;
  int fd = -1;
  bool own_fd = false;
  std::thread writer;

  bool Due() const {
    return closing || stalled || flush || pending.size() >= (setup.eager ? 1 : kWriteAtBytes);
  }

  void Run() {
    bool broken = false;
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait_for(hold, kFlushEvery, [this] { return Due(); });
      out.swap(pending);
      const bool last = closing, overflow = stalled, was_dropping = dropping;
      stalled = flush = false;
      busy = !out.empty();
      hold.unlock();
      std::string why;
      if (!broken && !out.empty() && !StreamWrite(fd, out.data(), out.size(), &why)) {
        broken = true;
        on = false;
        if (setup.failed) setup.failed(why);
      }
      out.clear();
      if (!broken && overflow) {
        broken = true;
        if (setup.failed) setup.failed("the disk does not keep up");
      }
      hold.lock();
      busy = false;
      // What was there when the dropping began is out: the count follows
      // it, before anything appended from now on.
      if (was_dropping) {
        if (!broken && setup.dropped) pending += setup.dropped(dropped);
        dropped = 0;
        dropping = false;
      }
      idle.notify_all();
      if (last && (broken || pending.empty())) break;
    }
    hold.unlock();
    if (own_fd) StreamClose(fd, true);
    hold.lock();
    finished = true;
    idle.notify_all();
  }
};

namespace {

// Writers given up on at a close, still held by their disk or reader: kept
// where the leak checker sees them until the process ends.
std::vector<void*>* abandoned = nullptr;
std::mutex abandonedLock;

// The writer takes none of the signals that the program takes in its own
// way (the quit signals, on POSIX systems taken by one thread alone); the
// faults stay its own.
template <class Run>
std::thread StartWriter(Run run) {
#ifndef _WIN32
  sigset_t all, old;
  sigfillset(&all);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&all, sig);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread t(run);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t;
#else
  return std::thread(run);
#endif
}

}  // namespace

bool BackgroundFile::Open(const std::string& path, const Setup& setup, std::string* error) {
  Close();
  const int fd = StreamOpen(path.c_str(), false, error);
  if (fd < 0) return false;
  Attach(fd, setup);
  s_->own_fd = true;
  return true;
}

void BackgroundFile::Attach(int fd, const Setup& setup) {
  Close();
  s_ = new State;
  s_->fd = fd;
  s_->setup = setup;
  s_->on = true;
  State* s = s_;
  s_->writer = StartWriter([s] { s->Run(); });
}

bool BackgroundFile::On() const { return s_ && s_->on.load(std::memory_order_acquire); }

bool BackgroundFile::Append(const char* data, size_t n) {
  if (!On()) return false;
  std::lock_guard<std::mutex> hold(s_->lock);
  if (!s_->on.load(std::memory_order_relaxed)) return false;
  if (s_->dropping || s_->pending.size() + n > s_->setup.max_pending) {
    if (s_->setup.when_full == WhenFull::Drop) {
      s_->dropping = true;
      ++s_->dropped;
    } else {
      s_->on = false;
      s_->stalled = true;
    }
    s_->wake.notify_one();
    return false;
  }
  s_->pending.append(data, n);
  if (s_->Due()) s_->wake.notify_one();
  return true;
}

bool BackgroundFile::Drain(int max_wait_ms) {
  if (!s_) return true;
  std::unique_lock<std::mutex> hold(s_->lock);
  s_->flush = true;
  s_->wake.notify_one();
  return s_->idle.wait_for(hold, std::chrono::milliseconds(max_wait_ms), [this] {
    return s_->finished || (s_->pending.empty() && !s_->busy && !s_->dropping);
  });
}

bool BackgroundFile::Close(int max_wait_ms) {
  if (!s_) return true;
  bool done = true;
  {
    std::unique_lock<std::mutex> hold(s_->lock);
    s_->on = false;
    s_->closing = true;
    s_->wake.notify_one();
    const auto finished = [this] { return s_->finished; };
    if (max_wait_ms < 0)
      s_->idle.wait(hold, finished);
    else
      done = s_->idle.wait_for(hold, std::chrono::milliseconds(max_wait_ms), finished);
  }
  if (!done) {
    s_->writer.detach();
    std::lock_guard<std::mutex> hold(abandonedLock);
    if (!abandoned) abandoned = new std::vector<void*>;
    abandoned->push_back(s_);
    s_ = nullptr;
    return false;
  }
  s_->writer.join();
  delete s_;
  s_ = nullptr;
  return true;
}
