// What network publishing costs the main loop. A pass here is the screen
// drawn and shown (Screen) and the hand-over to publishing (FleetPass), with
// the view served on loopback in this process, exactly as the terminal runs
// it. The picture changes every pass (the override read-out counts), so
// every pass hands over a new picture and every client's fetch makes the
// server encode one.
//
//   BM_Pass/0        nobody asks
//   BM_Pass/N        N clients in a bounded loop, each fetching /screen.png
//                    and /state.json over a new connection as fast as the
//                    server answers
//   BM_HandOver/...  FleetPass alone: the picture unchanged / changed
//   BM_HandOverCounters  the same with the counters (FleetCounters), unchanged
//   BM_PassScraped/MS the pass with /metrics fetched every MS milliseconds
//                    (0: never), as Prometheus does at 1000 (or 15000)
//   BM_JournalPage   /journal's reading of a full log and its rotated one
//                    (1 MiB each), for a range at their end
//
// The pass time with clients should match the pass time without them: the
// main loop only copies into a board the server reads on its own thread.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/capture.h"
#include "fleet/fleet.h"
#include "fleet/journal_view.h"
#include "link/records.h"
#include "screens/screen.h"

namespace {

uint16_t port = 0;

uint16_t FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

// Manual mode with an override read-out, the view on a free port.
void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  ClearRecords();
  InitScr();
  DATA3.REZIM = 0;
  DATA3.OVRD = 100;
  port = FreePort();
  FleetOptions o;
  o.Set("http", "127.0.0.1:" + std::to_string(port));
  std::string error;
  if (!FleetConfigure(o, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  FleetStart(CaptureIndices);
}

// One request on a new connection, read to its end; true when answered.
bool Fetch(const char* path) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string req =
        std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(s, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
      char buf[8192];
      ssize_t n, total = 0;
      pollfd p{s, POLLIN, 0};
      while (::poll(&p, 1, 5000) == 1 && (n = ::recv(s, buf, sizeof buf, 0)) > 0) total += n;
      ok = total > 12 && std::string(buf, 12).find(" 200") != std::string::npos;
    }
  }
  ::close(s);
  return ok;
}

// The counters the terminal's loop hands over with each pass.
void Counters(uint64_t pass) {
  OpsLink link;
  link.stats.accepted[0] = pass;
  link.stats.bytes_in = pass * 145;
  link.state = LinkState::Up;
  link.now_us = static_cast<int64_t>(pass) * 20000;
  link.frames_per_s = 50;
  static AlarmTally tally;
  tally.coded[100] = 1;
  FleetCounters(link, tally);
}

void BM_Pass(benchmark::State& state) {
  SetUpOnce();
  const int clients = static_cast<int>(state.range(0));
  std::atomic<bool> stop{false};
  std::atomic<long> served{0};
  std::vector<std::thread> load;
  for (int c = 0; c < clients; ++c)
    load.emplace_back([&] {
      while (!stop.load()) served += Fetch("/screen.png") + Fetch("/state.json");
    });
  uint8_t ovrd = 0;
  uint64_t pass = 0;
  for (auto _ : state) {
    DATA3.OVRD = ovrd++ % 121;
    Screen();
    Counters(++pass);
    FleetPass(0, 0, 0, 0, 0);
  }
  stop = true;
  for (auto& t : load) t.join();
  state.counters["served/s"] =
      benchmark::Counter(static_cast<double>(served.load()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Pass)->Arg(0)->Arg(8)->Arg(32)->UseRealTime()->MinTime(2.0);

void BM_HandOver(benchmark::State& state) {
  SetUpOnce();
  const bool change = state.range(0) != 0;
  uint8_t ovrd = 0;
  DATA3.OVRD = 100;
  Screen();
  for (auto _ : state) {
    if (change) {
      state.PauseTiming();
      DATA3.OVRD = ovrd++ % 121;
      Screen();
      state.ResumeTiming();
    }
    FleetPass(0, 0, 0, 0, 0);
  }
}
BENCHMARK(BM_HandOver)->ArgName("picture_changed")->Arg(0)->Arg(1);

// The hand-over with the link's and the journal's counters, the picture
// standing: against BM_HandOver/0, what the counters add to a pass.
void BM_HandOverCounters(benchmark::State& state) {
  SetUpOnce();
  DATA3.OVRD = 100;
  Screen();
  uint64_t pass = 0;
  for (auto _ : state) {
    Counters(++pass);
    FleetPass(0, 0, 0, 0, 0);
  }
}
BENCHMARK(BM_HandOverCounters);

void BM_PassScraped(benchmark::State& state) {
  SetUpOnce();
  const auto every = std::chrono::milliseconds(state.range(0));
  std::mutex m;
  std::condition_variable cv;
  bool stop = false;
  long scrapes = 0;
  std::thread scraper;
  if (every.count() > 0)
    scraper = std::thread([&] {
      std::unique_lock<std::mutex> l(m);
      while (!cv.wait_for(l, every, [&] { return stop; })) {
        l.unlock();
        const bool ok = Fetch("/metrics");
        l.lock();
        scrapes += ok;
      }
    });
  uint8_t ovrd = 0;
  uint64_t pass = 0;
  for (auto _ : state) {
    DATA3.OVRD = ovrd++ % 121;
    Screen();
    Counters(++pass);
    FleetPass(0, 0, 0, 0, 0);
  }
  {
    std::lock_guard<std::mutex> l(m);
    stop = true;
  }
  cv.notify_all();
  if (scraper.joinable()) scraper.join();
  state.counters["scrapes"] = static_cast<double>(scrapes);
}
BENCHMARK(BM_PassScraped)
    ->ArgName("every_ms")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10)
    ->UseRealTime()
    ->MinTime(3.0);

// Two logs as the journal leaves them at the rotation, 1 MiB each.
void BM_JournalPage(benchmark::State& state) {
  const std::string log = "/tmp/r94bench-alarms.log";
  for (const std::string& path : {log + ".1", log}) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; f.tellp() < (1 << 20); ++i)
      f << "2024-05-07 09:" << (i / 60 % 60 < 10 ? "0" : "") << i / 60 % 60 << ":"
        << (i % 60 < 10 ? "0" : "") << i % 60 << ".250 +0200 error 50: ERROR 50: Value passes "
        << "over / expected limits. [mode 1B]\n";
  }
  JournalQuery q;
  q.has_from = true;
  q.from_ms = 1715065200000 + 3500 * 1000;
  for (auto _ : state) benchmark::DoNotOptimize(ReadJournalPage(log, q));
  std::remove((log + ".1").c_str());
  std::remove(log.c_str());
}
BENCHMARK(BM_JournalPage)->Unit(benchmark::kMillisecond);

}  // namespace
