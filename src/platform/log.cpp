#include "platform/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "platform/background_file.h"
#include "platform/clock.h"
#include "platform/printable.h"

namespace {

constexpr size_t kQueueBytes = 256 * 1024;
// How long the end waits for a stderr that does not take what is queued.
constexpr int kEndWaitMs = 2000;

std::string Stamped(const std::string& text) {
  // The text may quote outside input (a device's name, a file's path).
  return LocalTimeText(WallMs()) + " r94panel: " + Printable(text) + "\n";
}

std::string DroppedLine(uint64_t n) {
  return Stamped("... " + std::to_string(n) + (n == 1 ? " line" : " lines") +
                 " dropped (stderr did not keep up)");
}

std::atomic<BackgroundFile*> current{nullptr};
std::mutex making;

void AtEnd() {
  if (BackgroundFile* q = current.load()) q->Drain(kEndWaitMs);
}

#ifndef _WIN32
// A child made by fork has none of the parent's threads: it makes a queue
// of its own on its first line, and never touches the parent's.
void BeforeFork() { making.lock(); }
void AfterForkParent() { making.unlock(); }
BackgroundFile* parents = nullptr;  // where the leak checker sees it
void AfterForkChild() {
  parents = current.exchange(nullptr);
  making.unlock();
}
#endif

// Made on the first line and never destroyed: its writer may still be held
// by stderr when the process ends.
BackgroundFile* Queue() {
  if (BackgroundFile* q = current.load(std::memory_order_acquire)) return q;
  std::lock_guard<std::mutex> hold(making);
  if (BackgroundFile* q = current.load()) return q;
  static bool once = false;
  if (!once) {
    once = true;
    std::atexit(AtEnd);
#ifndef _WIN32
    ::pthread_atfork(BeforeFork, AfterForkParent, AfterForkChild);
#endif
  }
  BackgroundFile::Setup setup;
  setup.max_pending = kQueueBytes;
  setup.when_full = BackgroundFile::WhenFull::Drop;
  setup.eager = true;
  setup.dropped = DroppedLine;
  auto* q = new BackgroundFile;
  q->Attach(2, setup);
  current.store(q, std::memory_order_release);
  return q;
}

}  // namespace

void LogLine(const std::string& text) { LogText(Stamped(text)); }

void LogText(const std::string& line) { Queue()->Append(line.data(), line.size()); }

void LogPrintf(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buf) return LogText(std::string(buf, static_cast<size_t>(n)));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, format);
  std::vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  big.pop_back();
  LogText(big);
}

void LogFlush() { AtEnd(); }
