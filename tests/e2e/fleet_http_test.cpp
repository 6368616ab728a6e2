// The built r94panel's read-only view, through real sockets and a real
// headless Chromium: /screen.png is the F5 capture of the same moment,
// the page shows the display and the state, the token is asked for on a
// bind other than 127.0.0.1, and whatever a client sends or however many
// come, the answer is a clear status and the link goes on untouched.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/fleet.h"
#include "e2e/window.h"

namespace {

using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;
using fleet::Response;
using nlohmann::json;

using e2e::kWaitS;
constexpr const char* kSettings = "R94CLCD.CFG";
constexpr const char* kToken = "Zq3-vK8_tM2.pW9~xR4nL7sB";

// The port the terminal says it serves on.
uint16_t ServedPort(Child& term) {
  if (!term.WaitStderr("the view is on http://", Seconds(kWaitS))) return 0;
  std::smatch m;
  static const std::regex kServed("the view is on http://[^/]*:([0-9]+)/");
  if (!std::regex_search(term.err(), m, kServed)) return 0;
  return static_cast<uint16_t>(std::stoi(m[1]));
}

std::string Bearer() { return std::string("Authorization: Bearer ") + kToken + "\r\n"; }

// Polls /state.json until `ok` holds for it.
template <class F>
bool WaitState(const std::string& addr, uint16_t port, const std::string& headers, F ok) {
  return e2e::WaitFor(std::chrono::seconds(kWaitS), [&] {
    const Response r = fleet::Get(addr, port, "/state.json", headers);
    if (r.status != 200) return false;
    const json s = json::parse(r.body, nullptr, false);
    return !s.is_discarded() && ok(s);
  });
}

// The demo at power-on: the logo with warning 100, standing still until GO.
bool AtPowerOn(const json& s) {
  return s["mode"] == 12 && s["warning"].is_object() && s["warning"]["code"] == 100;
}

void StopCleanly(Child& term) {
  ASSERT_TRUE(term.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status)) << "no exit after SIGTERM";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << term.err();
  EXPECT_EQ(term.err().find("Sanitizer"), std::string::npos) << term.err();
}

// The token in a file of the test's folder; the terminal started on it.
void StartWithToken(Child& term, const TempDir& dir, const std::vector<std::string>& more) {
  const std::string token = std::string(kToken) + "\n";
  ASSERT_TRUE(dir.Write("token", e2e::Bytes(token.begin(), token.end())));
  std::vector<std::string> args = {"--headless",        "--demo",         "--http", "127.0.0.2:0",
                                   "--http-token-file", dir.File("token")};
  args.insert(args.end(), more.begin(), more.end());
  ASSERT_TRUE(term.Start(R94PANEL_BIN, args, dir.path()));
}

// --- The picture ------------------------------------------------------------------

class FleetWindow : public ::testing::Test {
 protected:
  // r94panel --demo in a window under Xvfb, with the focus.
  void Start(const std::vector<std::string>& args) {
    ASSERT_TRUE(win_.StartServer());
    ASSERT_TRUE(dir_.Write(kSettings, {0}));
    ASSERT_TRUE(win_.StartPanel(args, dir_.path()));
    ASSERT_TRUE(win_.Focus());
  }

  TempDir dir_;
  e2e::PanelWindow win_;
  Child& term_ = win_.panel;
};

// The picture before and after F5 is the same picture, so the capture took
// that moment; its pixels and colours are the capture's, one for one.
TEST_F(FleetWindow, ScreenPngIsTheF5CaptureOfTheSameMoment) {
  Start({"--demo", "--http", "127.0.0.1:0"});
  const uint16_t port = ServedPort(term_);
  ASSERT_NE(port, 0) << term_.err();
  ASSERT_TRUE(WaitState("127.0.0.1", port, "", AtPowerOn)) << term_.err();

  bool compared = false;
  e2e::Deadline d = Seconds(kWaitS);
  while (!compared && !d.Passed()) {
    const Response before = fleet::Get("127.0.0.1", port, "/screen.png");
    ASSERT_EQ(before.status, 200);
    std::remove(dir_.File("SCR_0C.BMP").c_str());
    ASSERT_TRUE(win_.Xdo({"key", "F5"}));
    e2e::Bytes bmp;
    if (!e2e::WaitFor(std::chrono::seconds(5), [&] { return dir_.Read("SCR_0C.BMP", &bmp); }))
      continue;
    const Response after = fleet::Get("127.0.0.1", port, "/screen.png");
    if (after.body != before.body) continue;  // the screen changed meanwhile: again
    EXPECT_EQ(after.Header("etag"), before.Header("etag"));
    fleet::Rgb png, cap;
    ASSERT_TRUE(fleet::DecodePng(after.body, &png));
    ASSERT_TRUE(fleet::DecodeBmp(bmp, &cap));
    ASSERT_EQ(png.w, cap.w);
    ASSERT_EQ(png.h, cap.h);
    int differ = 0, lit = 0;
    for (int y = 0; y < png.h; ++y)
      for (int x = 0; x < png.w; ++x) {
        differ += std::memcmp(png.At(x, y), cap.At(x, y), 3) != 0;
        lit += png.At(x, y)[0] + png.At(x, y)[1] + png.At(x, y)[2] > 0;
      }
    EXPECT_EQ(differ, 0) << "pixels unlike the capture";
    EXPECT_GT(lit, 20000) << "the logo screen is mostly light";
    compared = true;
  }
  EXPECT_TRUE(compared) << "no stable picture to compare\n" << term_.err();
  ASSERT_TRUE(win_.Xdo({"key", "Escape"}));
  int status = 0;
  EXPECT_TRUE(term_.WaitExit(Seconds(kWaitS), &status) && e2e::ExitedWith(status, 0))
      << term_.err();
}

// --- A real browser -----------------------------------------------------------------

// Headless Chromium on `url`, with a profile of its own in `dir`; `mode`
// "--screenshot=FILE" or "--dump-dom". Its stdout, or false.
bool Chromium(const TempDir& dir, const std::string& url, const std::string& mode,
              std::string* out) {
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--user-data-dir=" + dir.File("chromium-" + mode.substr(2, 4)),
                                   "--force-device-scale-factor=1",
                                   "--hide-scrollbars",
                                   "--window-size=1400,800",
                                   "--virtual-time-budget=5000",
                                   mode};
  // As root Chromium will not start with its sandbox. As a user it needs
  // user namespaces or its setuid helper (chromium-sandbox, not installed):
  // where the kernel refuses those (a chroot, the sysctl off) it ends at once
  // with "No usable sandbox!". This browser loads nothing but the terminal's
  // own page on loopback, with a throwaway profile, so there it runs without.
  static bool no_sandbox = ::geteuid() == 0;
  if (no_sandbox) args.insert(args.begin(), "--no-sandbox");
  args.push_back(url);
  Child c;
  if (!c.Start(R94_CHROMIUM_BIN, args, dir.path(), {"DBUS_SESSION_BUS_ADDRESS=disabled:"}))
    return false;
  int status = 0;
  if (!c.WaitExit(Seconds(120), &status) || !e2e::ExitedWith(status, 0)) {
    if (!no_sandbox && c.err().find("No usable sandbox!") != std::string::npos) {
      no_sandbox = true;
      std::fprintf(stderr, "Chromium has no usable sandbox here: it runs with --no-sandbox\n");
      return Chromium(dir, url, mode, out);
    }
    *out = c.err();
    return false;
  }
  *out = c.out();
  return true;
}

// Where the picture stands in the shot, enlarged `scale` times pixel for
// pixel; false when it is nowhere.
bool Find(const fleet::Rgb& shot, const fleet::Rgb& pic, int scale, int* at_x, int* at_y) {
  for (int oy = 0; oy + pic.h * scale <= shot.h; ++oy)
    for (int ox = 0; ox + pic.w * scale <= shot.w; ++ox) {
      bool all = true;
      for (int y = 0; all && y < pic.h * scale; ++y)
        for (int x = 0; all && x < pic.w * scale; ++x)
          all = std::memcmp(shot.At(ox + x, oy + y), pic.At(x / scale, y / scale), 3) == 0;
      if (all) {
        *at_x = ox;
        *at_y = oy;
        return true;
      }
    }
  return false;
}

// The page, loaded with the token in its address, fetches the picture and
// the state with it (a Bearer header) and shows both: the display twice
// enlarged in the screenshot, the state and the power-on warning in its
// document.
TEST(FleetHttp, ChromiumLoadsThePageAndItsScreenshotShowsTheDisplay) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  Child term;
  StartWithToken(term, dir, {});
  const uint16_t port = ServedPort(term);
  ASSERT_NE(port, 0) << term.err();
  ASSERT_TRUE(WaitState("127.0.0.2", port, Bearer(), AtPowerOn)) << term.err();
  const std::string url = "http://127.0.0.2:" + std::to_string(port) + "/?token=" + kToken;

  std::string out;
  ASSERT_TRUE(Chromium(dir, url, "--screenshot=" + dir.File("shot.png"), &out)) << out;
  e2e::Bytes shot_bytes;
  ASSERT_TRUE(dir.Read("shot.png", &shot_bytes));
  fleet::Rgb shot, pic;
  ASSERT_TRUE(fleet::DecodePng(std::string(shot_bytes.begin(), shot_bytes.end()), &shot));
  const Response png = fleet::Get("127.0.0.2", port, "/screen.png", Bearer());
  ASSERT_EQ(png.status, 200);
  ASSERT_TRUE(fleet::DecodePng(png.body, &pic));
  int x = 0, y = 0;
  EXPECT_TRUE(Find(shot, pic, 2, &x, &y)) << "the display is not in the screenshot";

  ASSERT_TRUE(Chromium(dir, url, "--dump-dom", &out)) << out;
  EXPECT_NE(out.find("12 ScrJ2 (logo with the power-on prompts)"), std::string::npos) << out;
  EXPECT_NE(out.find("Power is off Push START and GO"), std::string::npos) << out;
  EXPECT_NE(out.find("<p id=\"stale\"></p>"), std::string::npos) << "every fetch answered\n" << out;
  StopCleanly(term);
}

// --- What is not served -------------------------------------------------------------

struct RequestCase {
  const char* name;
  std::string request;  // as sent; {T} stands for the token
  int status;           // 0: closed at once without an answer
};

std::string WithToken(std::string s) {
  for (size_t at; (at = s.find("{T}")) != std::string::npos;) s.replace(at, 3, kToken);
  return s;
}

// "a0=1&a1=1&...": `n` arguments.
std::string Arguments(int n) {
  std::string q;
  for (int i = 0; i < n; ++i) q += (i ? "&a" : "a") + std::to_string(i) + "=1";
  return q;
}

TEST(FleetHttp, EveryRequestGetsAClearStatusAndNothingElseIsServed) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  Child term;
  StartWithToken(term, dir, {});
  const uint16_t port = ServedPort(term);
  ASSERT_NE(port, 0) << term.err();
  ASSERT_TRUE(WaitState("127.0.0.2", port, Bearer(), AtPowerOn)) << term.err();

  static constexpr char kTlsHello[] =
      "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not http\r\n\r\n";
  const std::string host = "Host: 127.0.0.2\r\nConnection: close\r\n";
  const std::string auth = "Authorization: Bearer {T}\r\n";
  const RequestCase cases[] = {
      {"no token", "GET / HTTP/1.1\r\n" + host + "\r\n", 401},
      {"no token for the picture", "GET /screen.png HTTP/1.1\r\n" + host + "\r\n", 401},
      {"wrong token", "GET /state.json HTTP/1.1\r\n" + host + "Authorization: Bearer x\r\n\r\n",
       401},
      {"token one character short",
       "GET /state.json HTTP/1.1\r\n" + host + "Authorization: Bearer " +
           std::string(kToken).substr(1) + "\r\n\r\n",
       401},
      {"wrong token in the query", "GET /state.json?token=nope HTTP/1.1\r\n" + host + "\r\n", 401},
      {"basic credentials",
       "GET / HTTP/1.1\r\n" + host + "Authorization: Basic dXNlcjpwdw==\r\n\r\n", 401},
      {"the page", "GET / HTTP/1.1\r\n" + host + auth + "\r\n", 200},
      {"the page, token in the query", "GET /?token={T} HTTP/1.1\r\n" + host + "\r\n", 200},
      {"the state", "GET /state.json HTTP/1.1\r\n" + host + auth + "\r\n", 200},
      {"the picture", "GET /screen.png HTTP/1.1\r\n" + host + auth + "\r\n", 200},
      {"HEAD", "HEAD /screen.png HTTP/1.1\r\n" + host + auth + "\r\n", 200},
      {"HTTP/1.0", "GET /state.json HTTP/1.0\r\n" + auth + "\r\n", 200},
      {"POST", "POST /state.json HTTP/1.1\r\n" + host + auth + "Content-Length: 5\r\n\r\nhello",
       405},
      {"POST without the token", "POST / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405},
      {"PUT", "PUT /screen.png HTTP/1.1\r\n" + host + auth + "Content-Length: 0\r\n\r\n", 405},
      {"DELETE", "DELETE / HTTP/1.1\r\n" + host + auth + "\r\n", 405},
      {"OPTIONS", "OPTIONS * HTTP/1.1\r\n" + host + auth + "\r\n", 405},
      {"another path", "GET /index.html HTTP/1.1\r\n" + host + auth + "\r\n", 404},
      {"a file of the machine", "GET /etc/passwd HTTP/1.1\r\n" + host + auth + "\r\n", 404},
      {"up and out", "GET /../R94CLCD.CFG HTTP/1.1\r\n" + host + auth + "\r\n", 404},
      {"a capture's name", "GET /SCR_0C.BMP HTTP/1.1\r\n" + host + auth + "\r\n", 404},
      {"a trailing slash", "GET /state.json/ HTTP/1.1\r\n" + host + auth + "\r\n", 404},
      {"no Host in HTTP/1.1", "GET / HTTP/1.1\r\nConnection: close\r\n" + auth + "\r\n", 400},
      {"a TLS greeting", std::string(kTlsHello, sizeof kTlsHello - 1), 400},
      {"one word", "GARBAGE\r\n\r\n", 0},  // not a request at all: the connection is closed
      {"an unknown protocol", "GET / FOO/1.1\r\n" + host + "\r\n", 400},
      {"a version to come", "GET / HTTP/9.9\r\n" + host + "\r\n", 505},
      {"no version", "GET /\r\n\r\n", 400},
      {"a header without a colon", "GET / HTTP/1.1\r\n" + host + "Broken header\r\n\r\n", 400},
      {"a huge header",
       "GET / HTTP/1.1\r\n" + host + "X-Fill: " + std::string(64 * 1024, 'a') + "\r\n" + auth +
           "\r\n",
       431},
      {"a huge address", "GET /" + std::string(64 * 1024, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
       414},
      {"500 arguments",
       "GET /state.json?" + Arguments(500) + " HTTP/1.1\r\n" + host + auth + "\r\n", 414},
      {"an address of 3 kB", "GET /" + std::string(3000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
       414},
      {"two Host lines", "GET /state.json HTTP/1.1\r\n" + host + auth + "Host: 127.0.0.2\r\n\r\n",
       400},
      {"two lengths",
       "GET /state.json HTTP/1.1\r\n" + host + auth +
           "Content-Length: 0\r\nContent-Length: 5\r\n\r\n",
       400},
      {"a length and chunks",
       "GET /state.json HTTP/1.1\r\n" + host + auth +
           "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n",
       400},
      {"a control character in a header",
       "GET /state.json HTTP/1.1\r\n" + host + auth + "X-Note: a\x1b[2Jb\r\n\r\n", 400},
      {"a blank in a header's name",
       "GET /state.json HTTP/1.1\r\n" + host + auth + "X Note: a\r\n\r\n", 400},
      {"a path without its slash", "GET state.json HTTP/1.1\r\n" + host + auth + "\r\n", 400},
      {"a tab in the path", "GET /state.json\tx HTTP/1.1\r\n" + host + auth + "\r\n", 400},
      {"a byte that is not ASCII in the path",
       "GET /st\xc3\xa4te.json HTTP/1.1\r\n" + host + auth + "\r\n", 400},
      {"a fragment", "GET /state.json#top HTTP/1.1\r\n" + host + auth + "\r\n", 400},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool head = c.request.rfind("HEAD", 0) == 0;
    const Response r = fleet::Raw("127.0.0.2", port, WithToken(c.request), head);
    EXPECT_EQ(r.status, c.status) << r.raw.substr(0, 400);
    EXPECT_EQ(r.headers.count("set-cookie"), 0u);
    if (r.status == 401) {
      EXPECT_EQ(r.Header("www-authenticate"), "Bearer realm=\"r94panel\"");
    }
    if (r.status == 405) {
      EXPECT_EQ(r.Header("allow"), "GET, HEAD");
    }
    if (head) {
      EXPECT_TRUE(r.raw.ends_with("\r\n\r\n")) << "HEAD has no body";
      EXPECT_EQ(r.Header("content-type"), "image/png");
    }
  }
  // What is served is what it says it is, and never cached.
  const Response page = fleet::Get("127.0.0.2", port, "/", Bearer());
  EXPECT_EQ(page.Header("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<img id=\"screen\""), std::string::npos);
  const Response state = fleet::Get("127.0.0.2", port, "/state.json", Bearer());
  EXPECT_EQ(state.Header("content-type"), "application/json");
  EXPECT_EQ(state.Header("cache-control"), "no-store");
  EXPECT_TRUE(AtPowerOn(json::parse(state.body, nullptr, false)));
  const Response png = fleet::Get("127.0.0.2", port, "/screen.png", Bearer());
  EXPECT_EQ(png.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The same picture again: not sent again.
  const Response again = fleet::Get("127.0.0.2", port, "/screen.png",
                                    Bearer() + "If-None-Match: " + png.Header("etag") + "\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  StopCleanly(term);
}

// Without a token the view is on 127.0.0.1 only, and answers only to
// loopback names: a web page that points a name of its own at 127.0.0.1
// (DNS rebinding) does not get the display.
TEST(FleetHttp, LoopbackViewAnswersOnlyToLoopbackNames) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  Child term;
  ASSERT_TRUE(
      term.Start(R94PANEL_BIN, {"--headless", "--demo", "--http", "127.0.0.1:0"}, dir.path()));
  const uint16_t port = ServedPort(term);
  ASSERT_NE(port, 0) << term.err();
  ASSERT_TRUE(WaitState("127.0.0.1", port, "", AtPowerOn)) << term.err();
  const std::string p = std::to_string(port);
  for (const std::string& host : {"127.0.0.1:" + p, "localhost:" + p, "[::1]:" + p}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(
        fleet::Raw("127.0.0.1", port,
                   "GET /state.json HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n")
            .status,
        200);
  }
  for (const std::string& host : {"evil.example:" + p, "127.0.0.1.evil.example:" + p}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(
        fleet::Raw("127.0.0.1", port,
                   "GET /screen.png HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n")
            .status,
        403);
  }
  StopCleanly(term);
}

TEST(FleetHttp, AnOpenBindWithoutATokenDoesNotStart) {
  TempDir dir;
  for (const char* bind : {"0.0.0.0:0", "127.0.0.2:0"}) {
    SCOPED_TRACE(bind);
    Child term;
    ASSERT_TRUE(term.Start(R94PANEL_BIN, {"--headless", "--demo", "--http", bind}, dir.path()));
    int status = 0;
    ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status));
    EXPECT_TRUE(e2e::ExitedWith(status, 2)) << status;
    EXPECT_NE(term.err().find("needs --http-token-file"), std::string::npos) << term.err();
    EXPECT_FALSE(dir.Exists(kSettings)) << "it ended before anything was touched";
  }
}

// --- Many clients, slow clients ----------------------------------------------------

// A non-blocking connect to the view; -1 when refused at once.
int ConnectSoon(uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(s);
    return -1;
  }
  return s;
}

// Hundreds of connections at once and a client that sends half a request
// and waits: the server drops the slow one at its deadline (if the crowd
// has not pushed it out before), answers what it can of the crowd and
// closes the rest to make room, and meanwhile the
// controller sees the terminal's full panel state on time (r94sim's
// expectations) and the view still answers.
TEST(FleetHttp, HundredsOfClientsAndASlowOneLeaveTheLinkUntouched) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  Child sim;
  ASSERT_TRUE(sim.Start(R94SIM_BIN,
                        {"--pty", "--scenario", std::string(R94_E2E_SCENARIOS) + "/fleet_link.scn"},
                        dir.path()));
  ASSERT_TRUE(sim.WaitStdout("\n", Seconds(kWaitS))) << sim.err();
  const std::string slave = sim.out().substr(0, sim.out().find('\n'));
  const e2e::KeepOpen keep(slave);
  Child term;
  ASSERT_TRUE(term.Start(R94PANEL_BIN, {"--headless", "--device", slave, "--http", "127.0.0.1:0"},
                         dir.path()));
  const uint16_t port = ServedPort(term);
  ASSERT_NE(port, 0) << term.err();

  const int slow = fleet::Connect("127.0.0.1", port);
  ASSERT_GE(slow, 0);
  ASSERT_TRUE(fleet::SendAll(slow, "GET /state.json HT"));
  const auto slow_since = std::chrono::steady_clock::now();

  int answered = 0;
  // The scenario takes at most a minute (its expectations' limits added up).
  const e2e::Deadline scenario = Seconds(180);
  const std::string request =
      "GET /screen.png HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  int status = -1;
  while (!sim.WaitExit(e2e::Deadline(std::chrono::milliseconds(1)), &status)) {
    // A crowd of 300 at once, each sending its request as soon as it can.
    std::vector<int> crowd;
    for (int i = 0; i < 300; ++i)
      if (const int s = ConnectSoon(port); s >= 0) crowd.push_back(s);
    for (int s : crowd) {
      pollfd p{s, POLLOUT, 0};
      if (::poll(&p, 1, 1000) == 1) fleet::SendAll(s, request);
    }
    for (int s : crowd) {
      const fleet::Response r = fleet::Parse(fleet::ReadAll(s, Seconds(20)));
      answered += r.status == 200;
      ::close(s);
    }
    ASSERT_FALSE(scenario.Passed()) << "the scenario never ended\n" << sim.err();
  }
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "the link suffered\n" << sim.err() << term.err();
  EXPECT_GT(answered, 0);

  // The slow client was dropped by the server (a request has 10 s, the
  // crowds took longer than that), not kept for ever.
  bool closed = false;
  for (e2e::Deadline d = Seconds(kWaitS); !closed && !d.Passed();) {
    pollfd p{slow, POLLIN, 0};
    if (::poll(&p, 1, d.RemainingMs()) != 1) break;
    char buf[512];
    closed = ::recv(slow, buf, sizeof buf, 0) <= 0;
  }
  EXPECT_TRUE(closed) << "the half request still holds its connection after "
                      << std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - slow_since)
                             .count()
                      << " s";
  ::close(slow);

  EXPECT_EQ(fleet::Get("127.0.0.1", port, "/state.json").status, 200);
  StopCleanly(term);
}

// --- Clients that take their time --------------------------------------------------

// A non-blocking connection to the view on 127.0.0.1 from the loopback
// address `from` (127.0.0.2 and so on: each a client of its own to the
// server); -1 when it cannot be made.
int ConnectFrom(const std::string& from, uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &a.sin_addr);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(s);
    return -1;
  }
  return s;
}

// Clients that send a request a header line at a time, each line well
// within the server's 10 s of silence, and never finish it.
class Drippers {
 public:
  ~Drippers() {
    for (int s : socks_) ::close(s);
  }
  void Add(int s) {
    socks_.push_back(s);
    open_.push_back(true);
  }
  // One more line from each that the server has not closed; the number of
  // those still open. The first line is the request line.
  int Drip() {
    int n = 0;
    for (size_t i = 0; i < socks_.size(); ++i) {
      if (!open_[i]) continue;
      char buf[256];
      const ssize_t got = ::recv(socks_[i], buf, sizeof buf, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != ENOTCONN)) {
        open_[i] = false;
        continue;
      }
      const std::string line = sent_ ? "X-Drip: " + std::to_string(sent_) + "\r\n"
                                     : "GET /state.json HTTP/1.1\r\nHost: 127.0.0.1\r\n";
      if (::send(socks_[i], line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
          errno != EAGAIN && errno != ENOTCONN) {
        open_[i] = false;
        continue;
      }
      ++n;
    }
    ++sent_;
    return n;
  }

 private:
  std::vector<int> socks_;
  std::vector<bool> open_;
  int sent_ = 0;
};

// The answer to one request on a fresh connection from `from`, the
// drippers dripping every 2 s meanwhile; status 0 when none came.
int AskWhileDripping(const std::string& from, uint16_t port, Drippers& drippers) {
  const int s = ConnectFrom(from, port);
  if (s < 0) return 0;
  const std::string request =
      "GET /state.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  std::string got;
  bool sent = false;
  for (e2e::Deadline d = Seconds(kWaitS); !d.Passed();) {
    pollfd p{s, static_cast<short>(sent ? POLLIN : POLLOUT), 0};
    if (::poll(&p, 1, 2000) == 1) {
      if (!sent) {
        sent = fleet::SendAll(s, request);
      } else {
        char buf[4096];
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
      }
    } else {
      drippers.Drip();
    }
  }
  ::close(s);
  return fleet::Parse(got).status;
}

// Two hundred connections from twenty loopback addresses, ten from the
// browser's own 127.0.0.1 among them, each sending its request a line at a
// time: the local browser and a client from an address not seen yet still
// get their answers at once, the slow ones making room.
TEST(FleetHttp, SlowClientsFromManyAddressesLeaveRoomForAFreshOne) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  Child term;
  ASSERT_TRUE(
      term.Start(R94PANEL_BIN, {"--headless", "--demo", "--http", "127.0.0.1:0"}, dir.path()));
  const uint16_t port = ServedPort(term);
  ASSERT_NE(port, 0) << term.err();
  ASSERT_TRUE(WaitState("127.0.0.1", port, "", AtPowerOn)) << term.err();

  Drippers drippers;
  for (int a = 1; a <= 20; ++a)
    for (int i = 0; i < 10; ++i) {
      const int s = ConnectFrom("127.0.0." + std::to_string(a), port);
      ASSERT_GE(s, 0) << "127.0.0." << a;
      drippers.Add(s);
    }
  // They hold their places a while, a line every 2 s, before anyone asks.
  for (int i = 0; i < 2; ++i) {
    drippers.Drip();
    ::poll(nullptr, 0, 2000);  // the clients' own pace
  }
  EXPECT_EQ(AskWhileDripping("127.0.0.1", port, drippers), 200) << "the local browser";
  EXPECT_EQ(AskWhileDripping("127.0.0.21", port, drippers), 200) << "another address";
  StopCleanly(term);
}

// A client that sends a header line every 2 s, never the end of its
// request, is closed when the request's 10 s are up, although it is never
// silent for long.
TEST(FleetHttp, AClientDrippingItsHeadersIsClosedByTheDeadline) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  Child term;
  ASSERT_TRUE(
      term.Start(R94PANEL_BIN, {"--headless", "--demo", "--http", "127.0.0.1:0"}, dir.path()));
  const uint16_t port = ServedPort(term);
  ASSERT_NE(port, 0) << term.err();
  Drippers drippers;
  const int s = ConnectFrom("127.0.0.1", port);
  ASSERT_GE(s, 0);
  drippers.Add(s);
  const auto since = std::chrono::steady_clock::now();
  // Forty lines are 80 s: eight times the deadline.
  int lines = 0, open = 1;
  for (; lines < 40 && open > 0; ++lines) {
    open = drippers.Drip();
    if (open == 0) break;
    pollfd p{s, POLLIN, 0};  // the client's pace, or the server's end
    ::poll(&p, 1, 2000);
  }
  EXPECT_EQ(open, 0) << "still open after " << lines << " lines, "
                     << std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::steady_clock::now() - since)
                            .count()
                     << " s";
  EXPECT_EQ(fleet::Get("127.0.0.1", port, "/state.json").status, 200);
  StopCleanly(term);
}

}  // namespace
