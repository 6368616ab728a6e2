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
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/capture.h"
#include "fleet/fleet.h"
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
  for (auto _ : state) {
    DATA3.OVRD = ovrd++ % 121;
    Screen();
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

}  // namespace
